// The one error type of the shell and the two error traps.
//
// A platform operation that fails throws zem::Error; so does a conversion
// that cannot be made (empty text to a check-box value). Nothing else uses
// exceptions for flow. Handlers trap errors in one of two ways:
//   ResumeNext(step)            - a failing step is skipped, the next runs;
//   OnErrorGoTo(body, handler)  - the rest of the body is abandoned and the
//                                 handler runs with the error.
#pragma once

#include <QString>
#include <exception>
#include <string>
#include <utility>

namespace zem {

// Error numbers used by the runtime (the classic ones where they exist).
constexpr int errTypeMismatch = 13;
constexpr int errOverflow = 6;
constexpr int errOutOfMemory = 7;
constexpr int errInvalidCall = 5;
constexpr int errInvalidValue = 380;
constexpr int errFileNotFound = 53;
constexpr int errDeviceUnavailable = 68;
constexpr int errPathFileAccess = 75;
constexpr int errPathNotFound = 76;
constexpr int errUnrecognized = 1000;

class Error : public std::exception {
public:
    Error(int number, QString description)
        : number_(number), description_(std::move(description)),
          what_(description_.toStdString()) {}
    int Number() const { return number_; }
    const QString& Description() const { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString description_;
    std::string what_;
};

// Runs one step under a resume-next trap. Returns false when it failed.
template <class F>
bool ResumeNext(F&& step) {
    try {
        std::forward<F>(step)();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Runs body under a jump-to-handler trap.
template <class F, class H>
void OnErrorGoTo(F&& body, H&& handler) {
    try {
        std::forward<F>(body)();
    } catch (const Error& e) {
        std::forward<H>(handler)(e);
    }
}

}  // namespace zem
