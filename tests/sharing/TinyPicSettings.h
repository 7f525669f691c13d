// The TinyPic settings of the tests.
#pragma once
#include <string>

class PartnerPeer;

// Points the TinyPic settings ("/APIKeys" with the partner upload server, "/ServiceAddresses") at the peer,
// which signs with this id and secret.
void ConfigureTinyPic(const PartnerPeer& peer, const std::string& id, const std::string& secret);
