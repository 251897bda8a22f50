#include "taskbar/MainForm.h"

namespace zem {

void MainForm::CollapseToMini() {}

void MainForm::WireMiniMode() {}

}  // namespace zem
