// The run dialog on a real X server: opened from the start menu below the
// bar, typed into with real keys, and its autorun choice stored when mini
// mode unloads it.
#include "helpers/RecordLog.h"
#include "x11/X11Harness.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

namespace zem::x11 {
namespace {

QByteArray Hive(const Shell& shell) {
    QFile f(shell.HivePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Start button, then the Run item (the second of the menu below the bar).
xcb_window_t OpenRunDialog(Xcb& x, pid_t pid) {
    ClickAt(55, 12);
    if (!WaitFor([&] { return x.MappedForm(pid, "MainMenu") != 0; })) return 0;
    ClickAt(110, 85);
    xcb_window_t run = 0;
    WaitFor([&] { return (run = x.MappedForm(pid, "Run")) != 0; });
    return run;
}

// Owns the CLIPBOARD selection on a connection of its own and hands its
// text to whoever asks (as UTF8_STRING), until destroyed.
class ClipboardOwner {
public:
    explicit ClipboardOwner(QByteArray text) : text_(std::move(text)) {
        conn_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = Intern("CLIPBOARD");
        targets_ = Intern("TARGETS");
        utf8_ = Intern("UTF8_STRING");
        xcb_set_selection_owner(conn_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(conn_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        thread_.join();
        xcb_disconnect(conn_);
    }

private:
    xcb_atom_t Intern(const char* name) {
        auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(strlen(name)), name),
                                        nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        free(r);
        return a;
    }
    void Serve() {
        pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
        while (!stop_) {
            ::poll(&p, 1, 50);
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    Answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
                free(e);
            }
        }
    }
    void Answer(const xcb_selection_request_event_t& req) {
        xcb_atom_t property = req.property == XCB_NONE ? req.target : req.property;
        if (req.target == targets_) {
            const xcb_atom_t list[] = {targets_, utf8_};
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, req.requestor, property, XCB_ATOM_ATOM,
                                32, 2, list);
        } else if (req.target == utf8_) {
            xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, req.requestor, property, utf8_, 8,
                                uint32_t(text_.size()), text_.constData());
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = req.time;
        n.requestor = req.requestor;
        n.selection = req.selection;
        n.target = req.target;
        n.property = property;
        xcb_send_event(conn_, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&n));
        xcb_flush(conn_);
    }

    QByteArray text_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, utf8_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Windows of the shell titled "Zembrel": its message boxes.
int MessageBoxes(Xcb& x, pid_t pid) {
    int n = 0;
    for (xcb_window_t w : x.WindowsOfPid(pid))
        if (x.Viewable(w) && x.StringProperty(w, "WM_WINDOW_ROLE").isEmpty() &&
            x.StringProperty(w, "_NET_WM_NAME") == "Zembrel")
            ++n;
    return n;
}

class RunX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x.Ok()) GTEST_SKIP() << "no X server";
    }
    Xcb x;
};

TEST_F(RunX11, TypingGoesToTheBoxAndEnterRunsAndClosesOrKeepsTheDialog) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    xcb_window_t run = OpenRunDialog(x, pid);
    ASSERT_NE(run, 0u);
    // Left 0, top 380 twips below the bar: the frame's corner at (0, 25).
    const QRect client = x.RootGeometry(run);
    const auto e = x.Cardinals(run, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(QPoint(client.x() - int(e[0]), client.y() - int(e[2])), QPoint(0, 25));
    EXPECT_EQ(client.size(), QSize(310, 73));  // 4650 x 1095 twips
    EXPECT_EQ(x.StringProperty(run, "_NET_WM_NAME"), "Run...");
    const auto states = x.AtomNames(run, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

    // Nothing startable: the dialog stays (the keys reach the box without a
    // click, so it has the focus).
    Xdo({"mousemove", "600", "700", "type", "--delay", "30", "zz-no-such-program"});
    Xdo({"key", "Return"});
    QThread::msleep(500);
    EXPECT_NE(x.MappedForm(pid, "Run"), 0u);
    // A click empties the box; a startable program then closes the dialog.
    ClickAt(client.x() + 100, client.y() + 52);
    Xdo({"type", "--delay", "30", "true"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "Run"); })) << "the dialog stays open";
    EXPECT_TRUE(Hive(shell).contains("\"Autorun\"=dword:00000000")) << Hive(shell).constData();
    EXPECT_TRUE(shell.Running());
}

// A real paste (Ctrl+V, the text from another client's clipboard) of a
// 100 KB command line runs it whole; one longer than a command line holds
// here is refused with a message, and nothing runs.
TEST_F(RunX11, APastedLongCommandRunsWholeAndATooLongOneIsRefused) {
    Shell shell;
    const QString log = shell.Home() + "/record.log";
    ASSERT_TRUE(shell.Start({{"ZEM_RECORD_LOG", log}}));
    const pid_t pid = shell.Pid();
    QByteArray line = ZEMBREL_RECORDER;
    for (int i = 0; i < 100; ++i) line += ' ' + QByteArray(1000, char('a' + i % 26));
    {
        ClipboardOwner owner(line);
        ASSERT_NE(OpenRunDialog(x, pid), 0u);
        Xdo({"key", "ctrl+v"});
        QThread::msleep(300);
        Xdo({"key", "Return"});
        EXPECT_TRUE(WaitFor([&] { return test::ReadRecords(log).size() == 1; }, 5000));
    }
    const auto records = test::ReadRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args.size(), 100);
    EXPECT_EQ(records[0].args.join(' ').size() + qsizetype(strlen(ZEMBREL_RECORDER)) + 1, line.size());
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "Run"); })) << "started: the dialog closes";

    // Longer than any command line the box holds here.
    {
        ClipboardOwner owner(QByteArray(ZEMBREL_RECORDER) + ' ' + QByteArray(300 * 1024, 'x'));
        ASSERT_NE(OpenRunDialog(x, pid), 0u);
        Xdo({"key", "ctrl+v"});
        EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, pid) == 1; }, 5000));
        Xdo({"key", "Return"});  // closes the message
        EXPECT_TRUE(WaitFor([&] { return MessageBoxes(x, pid) == 0; }, 5000));
        Xdo({"key", "Return"});  // the box kept its text: empty, which starts nothing
        QThread::msleep(500);
    }
    EXPECT_EQ(test::ReadRecords(log).size(), 1u) << "nothing more ran";
    EXPECT_NE(x.MappedForm(pid, "Run"), 0u) << "nothing started: the dialog stays";
    EXPECT_TRUE(shell.Running());
}

TEST_F(RunX11, MiniModeUnloadsTheDialogWhichStoresItsChoice) {
    Shell shell;
    ASSERT_TRUE(shell.Start());
    const pid_t pid = shell.Pid();
    xcb_window_t run = OpenRunDialog(x, pid);
    ASSERT_NE(run, 0u);
    const QRect client = x.RootGeometry(run);
    ClickAt(client.x() + 296, client.y() + 52);  // AutorunCheck
    EXPECT_FALSE(Hive(shell).contains("\"Autorun\"=dword:00000001")) << "stored before closing";

    ClickAt(950, 12, 2);
    ASSERT_TRUE(WaitFor([&] { return x.MappedForm(pid, "MainMini") != 0; }));
    EXPECT_TRUE(WaitFor([&] { return !x.MappedForm(pid, "Run"); }));
    EXPECT_TRUE(WaitFor([&] { return Hive(shell).contains("\"Autorun\"=dword:00000001"); }))
        << Hive(shell).constData();
}

}  // namespace
}  // namespace zem::x11
