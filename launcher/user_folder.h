// The user's installation folder as the first start finds it.  The first start puts the
// message files and, through the initialisation, the parameter file with its two
// passwords there, so the folder must be the user's own: a folder (not a link, which
// would put them wherever it leads) that belongs to the user and that no one else may
// write.  A folder that is not there is made now, for the user, where nothing stands
// under its name.
#pragma once

#include <string>

// 0 when folder is (now) such a folder; -1 with why: one paragraph saying what is wrong
// and how to mend it.
int claim_user_folder(const std::string& folder, std::string* why);
