/*
 * Sets the driver's restart flag in the registry, giving up silently when the key does not open.
 */
#include "station/single_copy.h"

namespace vistaro {

void WriteRestartFlag(Registry& registry) {
    ScopedRegKey key(registry, kDriverKey);
    if (!key.is_open()) return;
    static_cast<void>(registry.SetDword(key.get(), kRestartDriverValue, 1));
    static_cast<void>(key.Close());
}

}  // namespace vistaro
