// The steps of a paused run.
#include "platform/common/run_steps.h"

#include "platform/common/activity_view.h"
#include "platform/pc/run.h"

namespace common {

void RequestRunStep(RunStep step) {
  const int64_t asked = pc::RunRequestedFrame();
  const int64_t from = asked >= 0 ? asked : pc::RunFrame();
  int64_t to = -1;
  switch (step) {
    case RunStep::kFrameForward: to = from + 1; break;
    case RunStep::kFrameBack: to = from - 1; break;
    case RunStep::kStageForward: to = StageChange(from, 1); break;
    case RunStep::kStageBack: to = StageChange(from, -1); break;
  }
  if (to >= 0 && to != from) {
    pc::RunRequestGoTo(to);
  } else if (step == RunStep::kStageForward && asked < 0) {
    pc::RunRequestNextStage();  // past the frames the run has had
  }
}

}  // namespace common
