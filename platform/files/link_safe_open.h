// Opening a program's own file for writing in a folder that other users may
// write to (a shared results folder), without writing through a symbolic
// link that one of them planted under the file's name.
//
// A link is followed only when its owner is this process's user or the
// folder's owner, the rule Linux applies in sticky folders, here in every
// folder: so a user may send his own file elsewhere (to /dev/null, to
// another disk) by a link of his own. Another user's link is replaced by a
// new file under the same name (a fresh file renamed over the link); its
// target is never opened. Where the folder forbids that rename (a sticky
// folder of someone else's), the open fails.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Opens NAME (one file name, no folder) in FOLDER (empty: the current
// folder) with the open flags FLAGS (O_WRONLY or O_RDWR, with O_CREAT,
// O_TRUNC as wanted; O_CLOEXEC is added), making a missing file with MODE.
// The descriptor, or -1 with errno set.
int OpenLinkSafe(const std::string& folder, const std::string& name, int flags, mode_t mode);

}  // namespace platform
