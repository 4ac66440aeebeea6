// The hosts tav49 runs on, by the system it is built for.
#pragma once

#ifdef _WIN32
#include "host/windows_host.h"
#include "host/windows_record_host.h"
#else
#include "host/posix_host.h"
#include "host/posix_record_host.h"
#endif

namespace tav49 {

#ifdef _WIN32
using PlatformHost = WindowsHost;
using PlatformRecordHost = WindowsRecordHost;
#else
using PlatformHost = PosixHost;
using PlatformRecordHost = PosixRecordHost;
#endif

}  // namespace tav49
