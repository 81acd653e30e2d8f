#ifndef TOOLS_COMMON_MESSAGE_CATALOGUE_H
#define TOOLS_COMMON_MESSAGE_CATALOGUE_H

#include <string>

// Prepares the tool's message catalogue (text domain: the tool's name) at the start of the run.
void setup_message_catalogue(const char* text_domain, const char* argv0);

// The folder that holds the message catalogues, found from the program's first argument.
std::string find_locale_dir(const char* argv0);

#endif
