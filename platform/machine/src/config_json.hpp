// The PC's configuration as the JSON text of config.json.
#ifndef MACHINE_CONFIG_JSON_HPP
#define MACHINE_CONFIG_JSON_HPP

#include "machine.hpp"

#include <string>

namespace machine {

// Throws std::runtime_error naming what is wrong; keys left out keep their defaults.
Config config_from_json(const std::string& text);
std::string config_to_json(const Config& config);

} // namespace machine

#endif
