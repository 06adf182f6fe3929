// The product's own trigger operations beyond the table's accessors.
#include <scope/model/core/channel.h>

#include "scope/instrument/product.h"

void CProduct::SetVideoScreenLevel(int channel, int screenLevel) {
  auto* m = TriggerModeAs<CTriggerModeVideo>();
  if (m == nullptr || channel < 0 || channel >= CTriggerMode::kAnalogChannels) return;
  m->SetScreenLevel(channel, screenLevel);
  m->UpdateLevelFromScreen(channel);
  m->SetMarkerPosition(channel, screenLevel);
}
