#include "shutdown/Countdown.h"

#include "core/basRegistry.h"
#include "platform/Errors.h"

namespace zem {

namespace {
// A number as text the way the caption shows it: whole numbers without a
// fraction, others with as many digits as they need.
QString NumberText(double v) {
    if (v == 0) return QStringLiteral("0");  // also for -0
    return QString::number(v, 'g', 15);
}
}  // namespace

CountdownStep NextCountdown(const QString& caption) {
    double n = 0;
    if (!ReadsAsNumber(caption, &n)) throw Error(errTypeMismatch, "Type mismatch");
    const QString next = NumberText(n - 1);
    double again = 0;
    if (!ReadsAsNumber(next, &again)) throw Error(errTypeMismatch, "Type mismatch");
    return {next, again == 0};
}

}  // namespace zem
