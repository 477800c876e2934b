#pragma once
// The address a request comes from, and the key its accounts are counted under.
//
// The daemon listens on 127.0.0.1, so without a proxy in front every client is a process of this
// machine. Behind a reverse proxy every request comes from the proxy: the client's own address is
// then read from the X-Forwarded-For header, but only on requests whose peer is a proxy the
// operator named, and only its last entry, the one that proxy wrote (the entries before it are
// whatever the client sent).
#include "server/ServerExchange.h"

#include <string>
#include <vector>

// The client's address: the peer, or for a peer among trustedProxies the address its proxy
// forwarded, when that is a well-formed IPv4 or IPv6 address. "" for a request without a peer
// (the game's own embedded server).
std::string ClientAddress_Of(const ServerRequest& request, const std::vector<std::string>& trustedProxies);

// The key an address's accounts are counted under. The game on this machine reaches the daemon from
// 127.0.0.1 (or ::1), and the embedded server's requests carry no address: one player, this
// machine. Any other loopback address is one a local process chose to send from, and all of them
// share one key, so a process rotating through them never takes the player's share. An IPv6
// address counts by its /64, the block one subscriber is given; an IPv4 address by itself.
std::string ClientAddress_Key(const std::string& sAddress);

// True for a well-formed IPv4 or IPv6 address.
bool ClientAddress_IsValid(const std::string& sAddress);
