// The form runtime: forms created on first reference, unloaded with their
// unload handler run once, kept alive until the handler that unloaded them
// has returned, placed in twips.
//
// Terminate is never raised: a form object is discarded silently after its
// unload, and at program end forms are destroyed without any handler, so a
// restore at exit can never keep the program from ending.
#pragma once

#include "platform/Errors.h"
#include "platform/Platform.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace zem {

class FormRegistry;
class Form;

// Mouse button and shift-state codes as handlers receive them.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;

// Key codes of KeyDown: letters are vbKeyA + n, digits '0' to '9'.
constexpr int vbKeyTab = 9;
constexpr int vbKeyReturn = 13;
constexpr int vbKeyEscape = 27;
constexpr int vbKeySpace = 32;
constexpr int vbKeyPageUp = 33;
constexpr int vbKeyPageDown = 34;
constexpr int vbKeyEnd = 35;
constexpr int vbKeyHome = 36;
constexpr int vbKeyLeft = 37;
constexpr int vbKeyUp = 38;
constexpr int vbKeyRight = 39;
constexpr int vbKeyDown = 40;
constexpr int vbKeyA = 65;

// The events a form or a control can deliver. Unset ones are not handled.
struct Events {
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> Change;
    // A file list's folder changed.
    std::function<void()> PathChange;
    // button, shift, x, y (twips, relative to the control)
    std::function<void(int, int, float, float)> MouseMove;
    std::function<void(int, int, float, float)> MouseDown;
    std::function<void(int, int, float, float)> MouseUp;
    // The character code; a handler may set it to 0 to swallow the key.
    std::function<void(int&)> KeyPress;
    // A key as it goes down: its key code (vbKeyDown, vbKeyA ...) and the
    // shift state; a handler may set the code to 0 to swallow the key.
    std::function<void(int&, int)> KeyDown;
    std::function<void()> Timer;
    // A text box refused an edit (typed or pasted) that would have made its
    // text longer than it holds; the text stays as it was.
    std::function<void()> TooLong;
};

// Binds a form's named handler to an event in one line:
//   RunText.on.Change = Handler(this, &Run::RunText_Change);
// The member may be private: the form names it inside its own code.
template <class F, class... Args>
std::function<void(Args...)> Handler(F* form, void (F::*member)(Args...)) {
    return [form, member](Args... args) { (form->*member)(std::forward<Args>(args)...); };
}

// &H00BBGGRR& colours and &H800000xx& system colours.
QColor VbColor(std::uint32_t value);
// A font by its classic name; substitutes are installed by InstallFonts().
// A name no installed font carries comes back as its installed substitutes
// (families()), the face Qt would draw for the name.
QFont VbFont(const QString& family, double points, bool bold = false);
// One line on stderr, "zembrel: " and the text: how a handler that shows
// nothing (its Part gives it no message) tells why it did not do what the
// settings asked.
void LogLine(const QString& text);
// Maps the classic font names onto installed fonts. Safe to call twice.
void InstallFonts();

enum class BorderStyle {
    None,            // no border at all
    FixedSingle,     // thin border drawn by the window itself, no caption
    FixedToolWindow, // managed, small title bar, close box
    FixedDialog,     // managed, title bar, close box
    Sizable,         // managed, resizable
};

class Form {
public:
    Form(FormRegistry& forms, const QString& name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const QString& Name() const { return name_; }
    FormRegistry& Forms() const { return forms_; }
    Platform& Sys() const;

    // The top-level window and the area that holds the controls.
    QWidget* Window() const { return window_; }
    QWidget* Client() const { return client_; }

    // Outer corner and outer size, in twips. Reading gives back what code
    // wrote as long as the window has not been moved by other means.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void SetLeft(float twips);
    void SetTop(float twips);
    void Move(float left, float top);
    // Inner (client) size in twips.
    void SetClientSize(float widthTwips, float heightTwips);
    float ScaleWidth() const;
    float ScaleHeight() const;

    void SetBorderStyle(BorderStyle style) { border_ = style; }
    BorderStyle GetBorderStyle() const { return border_; }
    void SetRole(WindowRole role) { role_ = role; }
    // A managed window that stays out of the task list.
    void SetShowInTaskbar(bool show) { showInTaskbar_ = show; }
    // A managed window without a close box (and without a system menu).
    void SetControlBox(bool on) { controlBox_ = on; }
    // Escape does what the close box does (unloads the form).
    void SetCloseOnEscape(bool on) { closeOnEscape_ = on; }
    bool CloseOnEscape() const { return closeOnEscape_; }
    // The form's on.KeyDown sees every key meant for one of its controls
    // (or the window itself) before the control does.
    void SetKeyPreview(bool on);
    void SetCaption(const QString& caption);
    QString Caption() const;
    void SetBackColor(std::uint32_t vbColor);
    void SetForeColor(std::uint32_t vbColor);
    void SetFont(const QFont& font);
    void SetIcon(const QIcon& icon);

    void Show();
    void Hide();
    bool Visible() const;
    void Refresh();

    // The mouse pointer over this window: 0 default, 11 hourglass.
    void SetMousePointer(int pointer);
    int MousePointer() const { return pointer_; }

    // Calls f whenever the form is placed, by code or by the window manager
    // (Timer::WakeOn); one call per key.
    void WatchPlacement(const void* key, std::function<void()> f);
    void DropPlacementWatch(const void* key);
    void NotifyPlaced();

    bool IsUnloading() const { return unloading_; }
    bool IsDead() const { return dead_; }

    Events on;

    // Pixel conversions with the screen's twips per pixel.
    int ToPixelsX(float twips) const;
    int ToPixelsY(float twips) const;
    float ToTwipsX(int pixels) const;
    float ToTwipsY(int pixels) const;

protected:
    // The form's Load step; runs once, right after creation.
    virtual void Load() {}
    // The unload handler; set cancel to keep the form.
    virtual void QueryUnload(int& /*cancel*/) {}
    virtual void Unloaded() {}
    // The monitors changed (the primary one, or its size or scale): the
    // form is placed again at its twips; one that sizes itself by the
    // screen does so first.
    virtual void ScreensChanged() { PlaceWindow(); }
    void PlaceWindow();

private:
    friend class FormRegistry;
    void Silence();
    void EnsureNative();

    FormRegistry& forms_;
    QString name_;
    QWidget* window_;  // owned; deleted with the form
    QWidget* client_;
    BorderStyle border_ = BorderStyle::FixedSingle;
    WindowRole role_ = WindowRole::Dialog;
    bool roleApplied_ = false;
    bool showInTaskbar_ = true;
    bool controlBox_ = true;
    bool closeOnEscape_ = false;
    QObject* keyPreview_ = nullptr;  // owned by the window
    bool unloading_ = false;
    bool dead_ = false;
    int pointer_ = 0;
    // What code last wrote, and the pixel value it was placed at.
    float leftTw_ = 0, topTw_ = 0;
    int leftPx_ = 0, topPx_ = 0;
    float clientWTw_ = 0, clientHTw_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> placementWatches_;
};

// Counts handlers on the stack; unloaded forms are destroyed only when none
// runs, so a form unloaded inside its own handler stays valid until it returns.
class HandlerScope {
public:
    explicit HandlerScope(FormRegistry& forms);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    FormRegistry& forms_;
};

class FormRegistry {
public:
    // Throws std::invalid_argument when a part of the platform is missing.
    explicit FormRegistry(Platform& platform);
    ~FormRegistry();  // destroys every form without running any handler
    FormRegistry(const FormRegistry&) = delete;
    FormRegistry& operator=(const FormRegistry&) = delete;

    Platform& Sys() const { return platform_; }

    // A reference creates the form and runs its Load when it is not loaded.
    template <class T>
    T& Get() {
        auto it = forms_.find(typeid(T));
        if (it != forms_.end()) return static_cast<T&>(*it->second);
        auto form = std::make_unique<T>(*this);
        T& ref = *form;
        forms_.emplace(typeid(T), std::move(form));
        RunLoad(ref);
        return ref;
    }
    // A peek that never creates; for the runtime and tests.
    template <class T>
    bool IsLoaded() const {
        return forms_.count(typeid(T)) != 0;
    }
    template <class T>
    T* Peek() const {
        auto it = forms_.find(typeid(T));
        return it == forms_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // Runs the unload handler, then discards the form. Does nothing for a
    // form that is not loaded or is already being unloaded.
    template <class T>
    void Unload() {
        auto it = forms_.find(typeid(T));
        if (it != forms_.end()) UnloadForm(*it->second);
    }
    void UnloadForm(Form& form);
    // Unloads every loaded form, each running its own unload handler; forms
    // those handlers load again are unloaded too.
    void UnloadAll();

    // Runs an event handler: errors that escape it are reported, never
    // crash the program (the runtime's own to the user, any other exception
    // as one line on stderr); forms discarded meanwhile are freed afterwards.
    void Dispatch(const std::function<void()>& handler);
    // Lets pending window messages run. Posted events (repaints, queued
    // calls) run at every call; the window system and timers are polled at
    // most once a millisecond, so a loop that yields per item stays cheap.
    void DoEvents();
    // The mouse pointer over every window of the program (Screen.MousePointer):
    // 0 default, 11 hourglass.
    void SetScreenMousePointer(int pointer);
    int ScreenMousePointer() const { return screenPointer_; }
    // Frees forms unloaded earlier, when no handler is running.
    void CollectGarbage();
    int HandlerDepth() const { return depth_; }
    std::size_t PendingGarbage() const { return graveyard_.size(); }

private:
    friend class HandlerScope;
    void RunLoad(Form& form);
    void ScheduleCollect();

    Platform& platform_;
    std::unordered_map<std::type_index, std::unique_ptr<Form>> forms_;
    std::vector<std::unique_ptr<Form>> graveyard_;
    int depth_ = 0;
    int screenPointer_ = 0;
    bool collectQueued_ = false;
    std::int64_t lastPollNs_ = -1'000'000'000;  // steady clock at the last full yield (ns)
    std::unique_ptr<QObject> screenWatch_;  // re-places the forms on monitor changes
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zem
