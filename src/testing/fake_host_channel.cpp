#include "testing/fake_host_channel.h"

#include <algorithm>

namespace vistaro {

HostId FakeHostChannel::Connect() {
    const HostId host{++last_id_};
    connected_.insert(host);
    return host;
}

void FakeHostChannel::Disconnect(HostId host) {
    connected_.erase(host);
    scripts_.erase(host);
}

void FakeHostChannel::Inject(HostId host, std::uint32_t message, std::int64_t wParam,
                             std::int64_t lParam) {
    Queue({host, message, wParam, lParam});
}

void FakeHostChannel::Queue(const Message& message) {
    received_.push_back({message, std::nullopt});
    queue_.push_back(received_.size() - 1);
    // One delivery per message: whichever runs first takes the oldest, so order holds even
    // when DeliverPending() and the event loop both deliver.
    if (post_) post_([this] { DeliverOne(); });
}

void FakeHostChannel::DeliverOne() {
    if (queue_.empty()) return;
    const std::size_t index = queue_.front();
    queue_.pop_front();
    const Message message = received_[index].message;
    // The handler may send, which may queue more and grow received_: no reference is held
    // across the call.
    const std::int64_t result =
        handler_ ? handler_(message.host, message.message, message.wParam, message.lParam) : 0;
    received_[index].result = result;
}

std::size_t FakeHostChannel::DeliverPending() {
    std::size_t delivered = 0;
    while (!queue_.empty()) {
        DeliverOne();
        ++delivered;
    }
    return delivered;
}

std::vector<FakeHostChannel::Message> FakeHostChannel::SentTo(HostId host) const {
    std::vector<Message> messages;
    for (const Sent& sent : sent_) {
        if (sent.message.host == host) messages.push_back(sent.message);
    }
    return messages;
}

HostReply FakeHostChannel::Send(HostId host, std::uint32_t message, std::int64_t wParam,
                                std::int64_t lParam, Millis timeout) {
    const Millis start = clock_.Now();
    HostReply reply;
    if (Connected(host)) {
        Answer answer;
        if (auto script = scripts_.find(host);
            script != scripts_.end() && !script->second.empty()) {
            answer = std::move(script->second.front());
            script->second.pop_front();
        }
        for (const Message& sentMeanwhile : answer.meanwhile) Queue(sentMeanwhile);

        const bool inTime = answer.after <= timeout;
        switch (answer.kind) {
            case Answer::Kind::Reply:
                clock_.Wait(inTime ? answer.after : timeout);
                reply = inTime ? HostReply{HostSendStatus::Replied, answer.result}
                               : HostReply{HostSendStatus::TimedOut, 0};
                break;
            case Answer::Kind::Hang:
                clock_.Wait(timeout);
                reply = {HostSendStatus::TimedOut, 0};
                break;
            case Answer::Kind::HangUp:
                clock_.Wait(inTime ? answer.after : timeout);
                if (inTime) {
                    Disconnect(host);
                    reply = {HostSendStatus::Gone, 0};
                } else {
                    reply = {HostSendStatus::TimedOut, 0};
                }
                break;
        }
    }
    // As the socket does: a host that let the wait run out is disconnected, so it costs the
    // station one wait at most.
    if (reply.status == HostSendStatus::TimedOut) Disconnect(host);
    sent_.push_back({start, {host, message, wParam, lParam}, reply});
    return reply;
}

}  // namespace vistaro
