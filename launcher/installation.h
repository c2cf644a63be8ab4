// The installation a start runs in.  A working directory that holds the message files
// (ZADERE1.DAZ, KEL.MSG, QORLIB.MSG) is an installation, and the system starts there.
// Otherwise the user's installation folder is taken: qor under $XDG_DATA_HOME (default
// ~/.local/share).  The first start makes it (or refuses a folder there that is a link,
// another user's or writable by others: user_folder.h), with the message files (from
// share/qor beside the programs' folder, or the programs' folder itself) and an empty
// data folder QOR/DATA; the menu program then runs the initialisation there.  That
// folder is drive C (QOR_DRIVE_C) unless the user has set QOR_DRIVE_C or
// QOR_CURRENT_DRIVE, so the initialisation's data path C:\QOR\DATA names the data folder
// made here.
#pragma once

#include <string>

// The user's installation folder.
std::string user_installation_folder();
// Where the message files of an installed system are, for the programs' folder: "" when
// none is found.
std::string message_source_folder(const std::string& program_dir);
// Finds or makes the installation and changes into it: 0, or -1 with the reason.
int enter_installation(const std::string& program_dir, std::string* why);
