// Texts in the code sets the tools write, converted by iconv rather than by the product's own
// converter, so that a wrong table on either side fails a test.
#pragma once

#include <string>

// The text in another code set; throws when iconv cannot convert it.
std::string recode(const char* to, const char* from, const std::string& text);

// CP866 bytes as UTF-8.
std::string utf8(const std::string& cp866_text);

// UTF-8 as CP866 bytes, the OEM and console code page of the default PC.
std::string cp866(const std::string& utf8_text);

// UTF-8 as CP1251 bytes, the ANSI code page of the default PC.
std::string cp1251(const std::string& utf8_text);
