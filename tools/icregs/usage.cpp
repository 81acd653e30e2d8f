/*
 * Prints the command-line and command-mode help for icregs. The whole text is one string, which
 * gettext looks up in the message catalogue before it is written.
 */
#include "usage.h"

#include <libintl.h>

namespace {

// Adjacent literals join into one string, so the catalogue holds the whole text under a single
// key. Any change to a character here changes that key, and existing translations stop matching
// until the catalogue is updated. Each doubled backslash prints as one, so "HKLM\\Software" shows
// as HKLM\Software. The column layout relies on spaces only, so widths must be kept by hand when
// lines are edited. The final line has no line end; print_usage adds it.
const char USAGE_TEXT[] =
    "Usage: icregs <options>\n"
    "Options:\n"
    "  -i <filename> |    Specify source file name.\n"
    "    --input <filename>   \n"
    "  -o <filename> |    Specify destination file name.\n"
    "    --output <filename>   \n"
    "  -f <filename> |    Specify input/output file name.\n"
    "    --file <filename>   \n"
    "  -k <key name> |    Set registry base key name for addition operations.\n"
    "    --key <key name> Keys should be specifed using next prefixes:\n"
    "                     * HKLM\\Software - for subkeys of\n"
    "                           HKEY_LOCAL_MACHINE\\Software tree;\n"
    "                     * HKLM\\System - for subkeys of\n"
    "                           HKEY_LOCAL_MACHINE\\System tree;\n"
    "                     * HKCU\\ - for subkeys of\n"
    "                           HKEY_CURRENT_USER\\ tree.\n"
    "                     NOTE: there should be no prefix for hive subkeys.\n"
    "  -a[value]     |    Add specified registry value to list\n"
    "    --add=[value]    using selected by -k <key name> system registry key.\n"
    "                     NOTE: empty value means key to be added.\n"
    "  -h <filename> |    Set registry hive filename for next addition operation.\n"
    "    --hive <filename>\n"
    "  -v[value]     |    Add specified hive registry value to list\n"
    "    --insert=[value] using selected by -k <key> subkey name.\n"
    "                     NOTE: empty value means key to be added.\n"
    "  -r <index>    |    Remove record with specified <index> in file.\n"
    "    --remove <index> (Note: records are not reindexed after removing)\n"
    "  -t            |    Print file contents in human readable representation.\n"
    "    --text\n"
    "  -c            |    Print file contents in machine readable representation.\n"
    "    --csv\n"
    "  -g            |    Read integrity control file location from device.\n"
    "    --get\n"
    "  -s <filepath> |    Write integrity control file location to device.\n"
    "    --set <filepath>\n"
    "  -? | --help        View this usage information.\n"
    "\n"
    "  -                  Enter command mode. Commands are read from stdin, \n"
    "                     command results are written to stdout, error \n"
    "                     messages are written to stderr. Supported commands:\n"
    "  k<key name>        Set registry base key name for addition operations.\n"
    "  +<value>           Add specified system registry value to list.\n"
    "                     NOTE: empty value means key to be added.\n"
    "  -<index>           Remove record with specified <index> in file.\n"
    "  =<filename>        Set registry hive filename for next addition operation.\n"
    "  *<value>           Add specified hive registry value to list.\n"
    "                     NOTE: empty value means key to be added.\n"
    "  ?                  Print file contents in human readable representation.\n"
    "  #                  Print file contents in machine readable representation.\n"
    "  g                  Read integrity control file location from device.\n"
    "  s<filepath>        Write integrity control file location to device.\n"
    "  q                  Exit from program.\n"
    "  NOTE: \n"
    "  If command succeeds, 'Success: ... ' will be written to stdout.\n"
    "  If command fails, 'Failure: ... ' will be written to stdout.";

} // namespace

void print_usage(std::ostream& out) {
    // std::endl ends the last line and flushes the stream; with no translation, gettext returns
    // the text unchanged.
    out << gettext(USAGE_TEXT) << std::endl;
}
