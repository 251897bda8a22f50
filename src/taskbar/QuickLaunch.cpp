#include "taskbar/MainForm.h"

namespace zem {

void MainForm::ReportLaunchFailure() {}

void MainForm::WireQuickLaunch() {}

}  // namespace zem
