/* What the C run-time does for every program on the PC before its main, and what a program that
 * starts another hands over. On Windows the command line travels as Unicode and the run-time
 * converts it to the ANSI code page for an ANSI main; here the host hands over bytes, which a
 * terminal types in the host locale's code set. */
#ifndef HOST_START_H
#define HOST_START_H

#include <string>

/* Under a UTF-8 host locale (LC_ALL, else LC_CTYPE, else LANG) an argument that is valid UTF-8
 * comes in the PC's ANSI code page, a character the code page lacks as its default character
 * '?', as on Windows; any other argument passes unchanged, so that ANSI bytes keep working. */
std::string argument_from_host(const std::string& bytes);

/* The bytes to hand a program started on the PC for an argument in the ANSI code page: those its
 * start-up turns back into the argument. On Windows the argument itself. */
std::string argument_for_child(const std::string& ansi);

/* The user's interface language, one rule for every program: the first entry of LANGUAGE, else
 * the language of LC_ALL, LC_MESSAGES or LANG (the first set), without code set and modifier,
 * such as "ru_RU"; empty for the C locale. */
std::string user_interface_language();

/* The start-up of every program: its arguments from argv[1] on as argument_from_host gives them,
 * and LANGUAGE set to user_interface_language() where it is unset, so that the program and the
 * programs it starts speak the user's language. */
void start_program(int argc, char** argv);

#endif
