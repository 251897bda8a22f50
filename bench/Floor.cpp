// The start-up benchmark's floor: the least a Qt Widgets program does to show
// a bar. A frameless window 25 pixels high and as wide as the primary screen
// (as the bar is) with one text label, linked to Qt Widgets alone, so that it
// pays for fontconfig, a font and a drawing buffer of the bar's size as the
// bar does, and for nothing the bar's own libraries add.
//
//   zembrel_floor            the label shows a fixed text
//   zembrel_floor --clock    the label shows the time, written once a second
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    const bool tick = argc > 1 && std::strcmp(argv[1], "--clock") == 0;
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::FramelessWindowHint);
    const QScreen* screen = QGuiApplication::primaryScreen();
    w.resize(screen ? screen->geometry().width() : 1024, 25);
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
