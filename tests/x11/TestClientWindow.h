// A plain client window from the suite's test client (tests/x11/client),
// whose outer rectangle starts as asked; it takes the focus when it maps.
// Ended with the object.
#pragma once

#include <QProcess>
#include <QStringList>

#include <xcb/xcb.h>

namespace zem::x11 {

class TestClientWindow {
public:
    TestClientWindow(int x, int y, int w, int h, bool maximized = false)
        : TestClientWindow(x, y, w, h, maximized ? QStringList{QStringLiteral("--maximized")} : QStringList{}) {}
    // With the client's options (see tests/x11/client/TestClient.cpp).
    TestClientWindow(int x, int y, int w, int h, const QStringList& options) {
        QStringList args{QString::number(x), QString::number(y), QString::number(w),
                         QString::number(h)};
        args << options;
        proc_.start(QStringLiteral(ZEMBREL_TEST_CLIENT), args);
        if (proc_.waitForStarted(5000) && proc_.waitForReadyRead(5000))
            id_ = xcb_window_t(proc_.readLine().trimmed().toUInt(nullptr, 16));
    }
    ~TestClientWindow() {
        proc_.kill();
        proc_.waitForFinished(3000);
    }
    TestClientWindow(const TestClientWindow&) = delete;
    TestClientWindow& operator=(const TestClientWindow&) = delete;
    xcb_window_t Id() const { return id_; }
    // Waits up to ms for the client to end (a window manager may end it on close).
    bool Ended(int ms) { return proc_.state() == QProcess::NotRunning || proc_.waitForFinished(ms); }

private:
    QProcess proc_;
    xcb_window_t id_ = 0;
};

}  // namespace zem::x11
