// A loopback Flickr as the client's requests see it: REST methods, the authorization page, the upload
// endpoint and an image host, all on one HTTPS server. Every signed request has its api_sig recomputed
// (MD5 of the secret and the name=value strings in ascending order, every "=" removed);
// a wrong one is answered with error 96 and counted.
#pragma once
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/LoopbackHttpsServer.h"

class FlickrPeer {
public:
    struct Photo {
        std::string id, secret, server, farm, title;
        bool video = false;
    };
    struct Set {
        std::string id, title, farm;
        std::vector<std::string> photoIds;
    };

    FlickrPeer(std::string apiKey, std::string secret,
               LoopbackHttpsServer::Certificate certificate = LoopbackHttpsServer::Certificate::Loopback);
    ~FlickrPeer();

    // The base address every "/ServiceAddresses/Flickr*" setting points at, and the image host template.
    std::string Base() const { return server.Url(""); }
    std::string ImageHost() const { return server.Url("/farm{farm}"); }
    LoopbackHttpsServer& Server() { return server; }

    void AddPhoto(const Photo& photo);
    void AddSet(const Set& set);
    // The nth upload (counted from 1) is answered with an err reply.
    void FailUpload(int number);
    // JPEG bytes served for every image address.
    void SetImage(const std::string& jpeg);
    // While held, uploads arrive but are not answered until released (or the peer goes).
    void HoldUploads(bool hold);
    // Waits until an upload is waiting in the hold; false after the time-out.
    bool WaitForHeldUpload(int timeoutMs = 60000);
    // Replaces the answer to one REST method by a fixed body (a truncated or non-XML reply, say).
    void OverrideMethod(const std::string& method, const std::string& body);

    int BadSignatures() const;
    std::vector<std::string> Methods() const;  // REST methods called, in order
    std::vector<Photo> Uploads() const;        // what arrived, title = file name, id = given
    std::vector<std::string> SetPhotos(const std::string& setId) const;
    std::string Token() const { return "TOKEN-72157"; }
    std::string UserId() const { return "12037949754@N01"; }
    // The form values of the last REST call of that method, decoded.
    std::map<std::string, std::string> LastCall(const std::string& method) const;

    // The api_sig of decoded name/value pairs as the service computes it.
    static std::string Signature(const std::string& secret, const std::map<std::string, std::string>& values);

private:
    PeerReply Handle(const PeerRequest& request);
    PeerReply Rest(const std::map<std::string, std::string>& values);
    PeerReply Upload(const PeerRequest& request);
    bool SignatureOk(const std::map<std::string, std::string>& values);
    std::string PhotoElement(const Photo& photo) const;

    std::string apiKey, secret;
    mutable std::mutex lock;
    std::map<std::string, Photo> photos;
    std::vector<Set> sets;
    std::set<std::string> authorizedFrobs;
    int frobCount = 0;
    int uploadCount = 0;
    std::set<int> failingUploads;
    std::string image;
    std::map<std::string, std::string> overrides;
    int badSignatures = 0;
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool holding = false;
    int held = 0;
    std::vector<std::string> methods;
    std::vector<Photo> uploads;
    std::map<std::string, std::map<std::string, std::string>> lastCalls;
    LoopbackHttpsServer server;  // last: it stops before the state it serves goes
};
