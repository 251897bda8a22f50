// The start-up benchmark's floor: the least a Qt Widgets program does to show
// a bar. A frameless 1594 x 25 window with one text label, linked to Qt
// Widgets alone, so that it pays for fontconfig and a font as the bar does
// and for nothing the bar's own libraries add.
//
//   zembrel_floor            the label shows a fixed text
//   zembrel_floor --clock    the label shows the time, written once a second
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool tick = argc > 1 && std::strcmp(argv[1], "--clock") == 0;
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.resize(1594, 25);
    auto* layout = new QHBoxLayout(&w);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel("12:34:56", &w);
    layout->addWidget(label);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, label,
                     [label] { label->setText(QTime::currentTime().toString("hh:mm:ss")); });
    if (tick) timer.start(1000);
    w.show();
    return app.exec();
}
