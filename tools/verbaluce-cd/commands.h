// The subcommands of verbaluce-cd. Each takes the arguments after its name and returns the
// exit status: 0 success, 1 negative verdict (no hit, no usable term, verification failed),
// 2 bad usage or unreadable input, with one clear line on standard error.
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int CmdDump(const Arguments& args);
int CmdSearch(const Arguments& args);
int CmdVerify(const Arguments& args);
int CmdKeygen(const Arguments& args);
int CmdIndex(const Arguments& args);
int CmdSign(const Arguments& args);
int CmdDemo(const Arguments& args);
int CmdIso(const Arguments& args);
int CmdCheck(const Arguments& args);
// verify IMAGE.iso: each tree of the image (Joliet, what Windows reads; Rock Ridge, what Linux
// reads) against its registry, every file's digest, and the names one tree cut or renamed.
int VerifyIsoImage(const std::string& image);
