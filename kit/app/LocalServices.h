// Services the kit itself provides inside every program under another program's signature
// (the file manager's, for instance): a messenger to such a signature reaches the service here.
#pragma once

#include <Looper.h>

namespace kit_private {
using LocalServiceFactory = BLooper* (*)();
void RegisterLocalService(const char* signature, LocalServiceFactory factory);
// The running service for signature, created on first use; null when none is registered.
BLooper* FindLocalService(const char* signature);
} // namespace kit_private
