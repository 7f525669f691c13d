/*
 * Answers each request by looking up its target in a table held by the handler, and leaves the
 * port and the URLs to the wrapped LoopbackHttpsServer, which runs without a certificate.
 */
#include "tests/app/LoopbackHttpServer.h"

#include "tests/peers/LoopbackHttpsServer.h"

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, Reply> replies)
{
    server = std::make_unique<LoopbackHttpsServer>(
        [replies = std::move(replies)](const PeerRequest& request) {
            auto found = replies.find(request.target);
            if (found == replies.end())
                return PeerReply::Status(404, "not found");
            PeerReply reply = PeerReply::Status(found->second.status, found->second.body);
            // A body of 10 bytes is announced as 20, so the client sees the transfer end halfway.
            if (found->second.cutShort)
                reply.declaredLength = static_cast<long long>(2 * found->second.body.size());
            return reply;
        },
        LoopbackHttpsServer::Certificate::None);
}

// Defined here because the unique_ptr needs the complete LoopbackHttpsServer, which the header
// only declares.
LoopbackHttpServer::~LoopbackHttpServer() = default;

int LoopbackHttpServer::Port() const
{
    return server->Port();
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return server->Url(path);
}
