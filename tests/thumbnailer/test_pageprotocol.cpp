// The messages between the thumbnailer and its page service: whole ones come
// through as they were sent, a part waits for the rest, and bytes that are no
// message are told apart rather than waited on.
#include "pageprotocol.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace thumbnail;

TEST(PageProtocolTest, MessagesComeThroughWholeOrNotAtAll)
{
    const PageRequest request{QStringLiteral("/tmp/q-\u00e9t\u00e9/Flavor.htm"), QStringLiteral("/tmp/q-\u00e9t\u00e9"), 256};
    QByteArray stream = encode(request) + encode(PageRequest{QStringLiteral("/b"), QStringLiteral("/"), 1});
    bool broken = false;
    // A byte at a time: nothing until the first message is whole.
    QByteArray buffer;
    std::optional<PageRequest> first;
    for (qsizetype i = 0; i < stream.size() && !first; ++i) {
        buffer += stream[i];
        first = takeRequest(buffer, broken);
    }
    ASSERT_TRUE(first);
    EXPECT_FALSE(broken);
    EXPECT_EQ(first->page, request.page);
    EXPECT_EQ(first->folder, request.folder);
    EXPECT_EQ(first->size, 256);
    EXPECT_TRUE(buffer.isEmpty());

    const PageReply reply{true, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'p')};
    QByteArray replies = encode(reply);
    const std::optional<PageReply> back = takeReply(replies, broken);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->drawn);
    EXPECT_EQ(back->bytes, reply.bytes);
}

TEST(PageProtocolTest, WhatIsNoMessageIsTold)
{
    QByteArray huge(4, '\0');
    qToBigEndian<quint32>(0xFFFFFFF0u, huge.data());
    QByteArray trailing = encode(PageRequest{QStringLiteral("/a"), QStringLiteral("/"), 2});
    trailing.insert(4, "x"); // a byte inside the body, the length one more
    qToBigEndian<quint32>(qFromBigEndian<quint32>(trailing.constData()) + 1, trailing.data());
    const struct
    {
        const char *what;
        QByteArray bytes;
    } rows[] = {
        {"a length beyond any page", huge + QByteArray(100, 'x')},
        {"a reply where a request belongs", encode(PageReply{false, "no"})},
        {"a body with more than a request", trailing},
        {"a body of noise", QByteArray::fromHex("0000000cdeadbeefdeadbeefdeadbeef")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QByteArray buffer = row.bytes;
        bool broken = false;
        EXPECT_FALSE(takeRequest(buffer, broken));
        EXPECT_TRUE(broken);
    }
}

} // namespace
