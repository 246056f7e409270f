// The read community handed to snmpget through a configuration file of its
// own instead of its command line, where every user of the board could read
// it (ps, /proc/<pid>/cmdline).
//
// The file holds one directive, "defCommunity <community>", in a directory
// below the root's /tmp that only the poller's user may enter, and snmpget is
// pointed at it through its environment (that child's only): snmpget reads
// the directories of SNMPCONFPATH in order, the last one setting a directive
// winning, so the file is added after whatever that list already names. Where
// SNMPCONFPATH is not set, snmpget reads its built-in directories and then its
// persistent directory; the file's directory then stands as the persistent
// directory, read after the built-in ones. The files of the usual persistent
// directory are then not read: they keep state of SNMPv3 sessions, nothing a
// v2c read uses, and snmpget keeps its own state in the private directory.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gw::snmp {

class CommunityFile {
  public:
    // Why `community` cannot be written into the file ("" when it can): a
    // line end or another control character would end the directive.
    static std::string Refused(const std::string& community);

    // Writes the file for `community` in `dir` (a board path below /tmp; the
    // directory is made with mode 0700 and must be the poller's own: a
    // directory of another owner, or one others may enter, is never used).
    // An empty community is not written: it is no secret, and snmpget takes
    // it only on its command line. False, with a printed line naming the
    // directory, when the file could not be written.
    bool Write(const std::string& dir, const std::string& community);

    // The arguments that give snmpget the community: none when it is in the
    // file, `-c ""` for the empty community.
    std::vector<std::string> CommunityArguments() const;

    // The environment entries of snmpget's run that make it read the file
    // (none when no file was written), built from this process's environment.
    std::map<std::string, std::string> ChildEnvironment() const;

    // The directory holding the file (empty while none was written).
    const std::string& Directory() const { return dir_; }

  private:
    std::string dir_;
    bool empty_community_ = true;
};

}  // namespace gw::snmp
