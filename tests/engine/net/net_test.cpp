// The network module: escaping of whole addresses, PNG decoding with its size check, and GETs
// against a server on 127.0.0.1 that answers well and badly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/net/http.hpp"
#include "engine/net/png.hpp"
#include "engine/net/uri.hpp"
#include "testing/feed_server.hpp"

namespace {

using engine::HttpLimits;
using engine::HttpRequest;
using testing_support::FeedServer;

// Puts tables of good and bad input through the address escaper and the PNG decoder, then runs
// real transfers against a local FeedServer. Transfers advance as the network is polled, so the
// tests wait and poll in turn, through Finish or a loop of their own, before they read a result.
// Picture memory and the count of running transfers are shared by the whole process, so the tests
// compare them with a starting value or expect the count back at zero. A failed transfer shows in
// error(), while a body that is no usable picture shows in textureError().
TEST(EscapeUri, KeepsTheAddressStructureAndEscapesWhatMayNotStandInIt) {
    struct Case {
        const char* address;
        const char* escaped;
    };
    // In "a%26b%2fc%4" the first two escapes are complete and stay, the second with its hex digits
    // in upper case (%2F). The last "%" has one digit after it, so it is escaped itself and gives
    // %254. Text beyond ASCII is escaped byte by byte: the two UTF-8 bytes C3 A9 become %C3%A9.
    const Case cases[] = {
        {"http://example.org/icons/kite rush.png", "http://example.org/icons/kite%20rush.png"},
        {"http://h/a?b=c&d=e#f", "http://h/a?b=c&d=e#f"},
        {":/?#[]@!$&'()*+,;=", ":/?#[]@!$&'()*+,;="},
        {"AZaz09-._~", "AZaz09-._~"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"100%", "100%25"},
        // An escape stays one; a "%" that starts none is escaped.
        {"a%26b%2fc%4", "a%26b%2Fc%254"},
        {"%zz%2", "%25zz%252"},
        {"\n icon\t", "%0A%20icon%09"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::EscapeUri(c.address), c.escaped) << c.address;
}

TEST(DecodePng, GivesRgbaPixelsOfASoundFile) {
    // The colour is packed with red in the highest byte and alpha in the lowest: 0x11, 0x22, 0x33
    // and 0x44 in the order of the pixel's bytes.
    const auto texture = engine::DecodePng(testing_support::MakePng(3, 2, 0x11223344u), "a", 4096);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->name, "a");
    EXPECT_EQ(texture->width, 3);
    EXPECT_EQ(texture->height, 2);
    ASSERT_EQ(texture->rgba.size(), 3u * 2u * 4u);
    EXPECT_EQ(texture->rgba[0], 0x11);
    EXPECT_EQ(texture->rgba[1], 0x22);
    EXPECT_EQ(texture->rgba[2], 0x33);
    // Alpha of the last of the six pixels: 5 * 4 + 3 = 23. It shows that the pixels are filled to
    // the very end.
    EXPECT_EQ(texture->rgba[23], 0x44);
}

TEST(DecodePng, RefusesWhatIsNotASoundPictureWithinTheSideLimit) {
    // Serves two cases: cut in half it is broken, while whole it is sound and refused only for its
    // side of 8 against a limit of 4.
    const std::string good = testing_support::MakePng(8, 8);
    struct Case {
        const char* what;
        std::string bytes;
        int maxSide;
    };
    const std::vector<Case> cases = {
        {"not a PNG", "<html>hello</html>", 4096},
        {"empty", "", 4096},
        {"cut short", good.substr(0, good.size() / 2), 4096},
        {"one pixel too wide", testing_support::MakePng(4097, 1), 4096},
        {"a header claiming 100000 x 100000", testing_support::PngClaimingSize(100000, 100000),
         4096},
        {"a header claiming 0 x 5", testing_support::PngClaimingSize(0, 5), 4096},
        {"a limit of 4 for 8 x 8", good, 4},
    };
    for (const auto& c : cases) {
        // New in each round, so a text found in it comes from this refusal and not from the one
        // before.
        std::string error;
        EXPECT_FALSE(engine::DecodePng(c.bytes, "x", c.maxSide, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Together with the refusal of 4097 this fixes the limit as inclusive.
    EXPECT_TRUE(engine::DecodePng(testing_support::MakePng(4096, 1), "x", 4096)) << "at the limit";
}

// Polls until the request is done, waiting on the network between polls; bounded.
void Finish(const HttpRequest& request) {
    // The bound counts rounds, and running out of them is not reported. Callers have to check
    // isDone() or the result themselves.
    for (int i = 0; i < 2000 && !request.isDone(); ++i) {
        // Without the wait the loop could spin through all its rounds before the server had time
        // to answer.
        engine::Http::Wait(1000);
        engine::Http::Poll();
    }
}

TEST(DecodePng, AFileTooShortForItsHeaderIsRefusedBeforeItsPixelsAreMade) {
    // 69 bytes that claim 4096 x 4096: 64 MB of pixels that deflate can't unpack from so little.
    const std::string claim = testing_support::PngClaimingSize(4096, 4096);
    // Deflate expands by about 1032 to 1 at best, so fewer than 100 bytes could yield some 100 KB,
    // against the 4096 * 4096 * 4 = 67,108,864 bytes that the header claims.
    ASSERT_LT(claim.size(), 100u);
    const auto before = engine::PictureMemory::used();
    std::string error;
    EXPECT_FALSE(engine::DecodePng(claim, "x", 4096, &error));
    // A side of 4096 is within the limit, so the refusal must come from the check of the file's
    // length and not from the one on its size.
    EXPECT_NE(error.find("too short"), std::string::npos) << error;
    EXPECT_EQ(engine::PictureMemory::used(), before);
}

TEST(DecodePng, AllPicturesTogetherStayWithinTheirMemoryBudget) {
    // The budget holds for the whole process, so it is put back at the end for the tests that
    // follow. The checks in between are EXPECTs, which carry on after a failure and so still reach
    // that line.
    const auto budget = engine::PictureMemory::budget();
    const auto base = engine::PictureMemory::used();
    // One picture takes 64 * 64 * 4 = 16,384 bytes, so there is room for 49,152 on top of what is
    // already in use. The third picture fills the budget exactly and must still be accepted.
    engine::PictureMemory::SetBudget(base + 3 * 64 * 64 * 4);  // three pictures of 64 x 64
    const std::string png = testing_support::MakePng(64, 64);
    // A picture counts against the budget for as long as someone holds it, so the pointers have to
    // be kept for the fourth to be refused.
    std::vector<engine::TexturePtr> kept;
    std::string error;
    for (int i = 0; i < 3; ++i)
        kept.push_back(engine::DecodePng(png, "x", 4096, &error));
    EXPECT_TRUE(kept[0] && kept[1] && kept[2]) << error;
    EXPECT_EQ(engine::PictureMemory::used(), base + 3 * 64 * 64 * 4);
    EXPECT_FALSE(engine::DecodePng(png, "fourth", 4096, &error)) << "over the budget";
    EXPECT_NE(error.find("budget"), std::string::npos) << error;
    EXPECT_EQ(engine::PictureMemory::used(), base + 3 * 64 * 64 * 4) << "a refusal takes nothing";
    kept.pop_back();  // the last holder lets one go
    // The decoded texture is a temporary that goes at the end of this statement, so its memory is
    // free again before the count is compared with `base`.
    EXPECT_TRUE(engine::DecodePng(png, "fourth", 4096)) << "room again";
    kept.clear();
    EXPECT_EQ(engine::PictureMemory::used(), base);
    engine::PictureMemory::SetBudget(budget);
}

// Every test gets a server of its own, which knows just the addresses that the test sets up.
struct HttpGet : ::testing::Test {
    FeedServer server;
};

TEST_F(HttpGet, ABodyArrivesWithNoErrorAndAPngDecodesToATextureNamedByItsAddress) {
    server.Serve("/feed.xml", "<xml/>");
    server.Serve("/icon.png", testing_support::MakePng(4, 4));
    const auto text = HttpRequest::Get(server.Url("/feed.xml"));
    const auto icon = HttpRequest::Get(server.Url("/icon.png"));
    EXPECT_FALSE(text->isDone()) << "nothing moves before a poll";
    // A poll serves the network as a whole and not one request, so the icon may move along while
    // the text is being finished.
    Finish(*text);
    Finish(*icon);
    ASSERT_TRUE(text->isDone());
    EXPECT_EQ(text->error(), "");
    EXPECT_EQ(text->text(), "<xml/>");
    EXPECT_FALSE(text->texture()) << "text is no picture";
    ASSERT_TRUE(icon->texture()) << icon->textureError();
    EXPECT_EQ(icon->texture()->name, server.Url("/icon.png"));
    EXPECT_EQ(icon->texture()->width, 4);
    // Counts running transfers, not request objects: both requests are still held here.
    EXPECT_EQ(engine::Http::InFlight(), 0);
}

TEST_F(HttpGet, UpToFiveRedirectsAreFollowed) {
    server.Serve("/5", "arrived");
    // The addresses /0 to /4 each lead to the next, so the fifth redirect arrives at /5, which has
    // the body.
    for (int i = 0; i < 5; ++i)
        server.Redirect("/" + std::to_string(i), "/" + std::to_string(i + 1));
    const auto request = HttpRequest::Get(server.Url("/0"));
    Finish(*request);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), "arrived");
}

TEST_F(HttpGet, EveryWayOfGoingWrongEndsTheRequestWithAnErrorAndNoBody) {
    HttpLimits small;
    // The large body has 1001 bytes, a single byte over this limit, while the 500 announced by
    // /truncated stay below it, so that case fails for its missing bytes alone.
    small.maxBytes = 1000;
    const std::string big(1001, 'x');
    server.Serve("/missing", "gone", 404);
    server.Serve("/error", "oops", 500);
    server.Truncate("/truncated", 500, std::string(100, 'x'));
    server.Serve("/big", big);
    // No length is announced here, so the limit can be noticed only while the bytes are coming in.
    server.ServeChunked("/big-chunked", big);
    server.Redirect("/to-file", "file:///etc/passwd");
    server.Redirect("/to-ftp", "ftp://127.0.0.1/feed.xml");
    // Five followed redirects reach /loop5, and its own redirect to /loop6 is the sixth. /loop6
    // does have an answer, so following one too many would end in success and add a hit.
    for (int i = 0; i < 6; ++i)
        server.Redirect("/loop" + std::to_string(i), "/loop" + std::to_string(i + 1));
    server.Serve("/loop6", "too far");
    struct Case {
        const char* what;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"a 404", server.Url("/missing")},
        {"a 500", server.Url("/error")},
        {"a body shorter than announced", server.Url("/truncated")},
        {"a body over the limit", server.Url("/big")},
        {"a body over the limit, length unannounced", server.Url("/big-chunked")},
        {"a redirect to file://", server.Url("/to-file")},
        {"a redirect to ftp://", server.Url("/to-ftp")},
        {"six redirects", server.Url("/loop0")},
        {"a file:// address", "file:///etc/passwd"},
        {"an address of no scheme", "127.0.0.1/feed.xml"},
        {"no address", ""},
    };
    for (const auto& c : cases) {
        const auto request = HttpRequest::Get(c.url, small);
        Finish(*request);
        // Finish gives up quietly after its last round, so the end of the request is checked apart
        // from its error.
        EXPECT_TRUE(request->isDone()) << c.what;
        EXPECT_NE(request->error(), "") << c.what;
        // Holds even where bytes did arrive, such as the "gone" of the 404 or the 100 bytes of the
        // truncated answer: a failed request gives no partial text.
        EXPECT_EQ(request->text(), "") << c.what;
        EXPECT_FALSE(request->texture()) << c.what;
    }
    EXPECT_EQ(server.Hits("/loop6"), 0) << "the sixth redirect is never followed";
    EXPECT_EQ(engine::Http::InFlight(), 0);
}

TEST_F(HttpGet, LargeBodiesArriveWholeAFewPiecesAPollAtATime) {
    // Bytes that all differ from their neighbours: a piece lost or taken twice shows.
    std::string body(std::size_t{2} << 20, '\0');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 2654435761u) >> 13);
    server.Serve("/announced", body);
    server.ServeChunked("/unannounced", body);
    HttpLimits limits;
    // A body of exactly the limit has to pass; the limit is inclusive.
    limits.maxBytes = body.size();
    const auto announced = HttpRequest::Get(server.Url("/announced"), limits);
    const auto unannounced = HttpRequest::Get(server.Url("/unannounced"), limits);
    int polls = 0;
    // Finish would do the same rounds but not count them, and the count is what the last check
    // needs.
    for (; polls < 4000 && !(announced->isDone() && unannounced->isDone()); ++polls) {
        engine::Http::Wait(1000);
        engine::Http::Poll();
    }
    EXPECT_EQ(announced->error(), "");
    EXPECT_EQ(unannounced->error(), "");
    // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 2 MiB each.
    EXPECT_TRUE(announced->text() == body) << "announced length: the body differs";
    EXPECT_TRUE(unannounced->text() == body) << "chunked: the body differs";
    // Both share each poll's budget; one piece of libcurl's (at most 16 KiB) may top it up.
    const std::size_t mostAPoll = engine::Http::kBodyBytesPerPoll + (std::size_t{16} << 10);
    // Both bodies make 4,194,304 bytes. Divided by the most that one poll may take, this gives the
    // fewest polls that can be enough; finishing sooner would mean that some poll took more than
    // its share. The division rounds down, which errs on the lenient side.
    EXPECT_GE(static_cast<std::size_t>(polls), 2 * body.size() / mostAPoll);
}

TEST_F(HttpGet, PicturesThatAreNotPngOrTooLargeGiveNoTexture) {
    server.Serve("/page.png", "<html>not a picture</html>");
    server.Serve("/bomb.png", testing_support::PngClaimingSize(100000, 100000));
    for (const char* path : {"/page.png", "/bomb.png"}) {
        const auto request = HttpRequest::Get(server.Url(path));
        Finish(*request);
        EXPECT_EQ(request->error(), "") << path << ": the transfer itself went well";
        EXPECT_FALSE(request->texture()) << path;
        EXPECT_NE(request->textureError(), "") << path;
    }
}

TEST_F(HttpGet, DroppingARunningRequestCancelsItsTransfer) {
    server.Hang("/hang");
    auto request = HttpRequest::Get(server.Url("/hang"));
    // One poll gets the transfer going, so that what is dropped next is a running one.
    engine::Http::Poll();
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(engine::Http::InFlight(), 1);
    // This is the test's only hold on the request. The count must fall at once, without another
    // poll.
    request.reset();
    EXPECT_EQ(engine::Http::InFlight(), 0);
}

TEST_F(HttpGet, TheHardTimeLimitEndsATransferThatNeverAnswers) {
    server.Hang("/hang");
    HttpLimits quick;
    // The server never answers, so only this limit can end the request before Finish runs out of
    // rounds.
    quick.maxSeconds = 0.2;
    const auto request = HttpRequest::Get(server.Url("/hang"), quick);
    Finish(*request);
    EXPECT_TRUE(request->isDone());
    EXPECT_NE(request->error(), "");
}

TEST_F(HttpGet, AWorldPollsTheNetworkAsEachFrameBegins) {
    server.Serve("/feed.xml", "<xml/>");
    engine::World world;
    // From here on the test itself never calls Poll, and Finish would not do because it polls on
    // its own. The request can complete only if RunFrame does the polling.
    engine::Http::PollEachFrame(world);
    const auto request = HttpRequest::Get(server.Url("/feed.xml"));
    for (int i = 0; i < 2000 && !request->isDone(); ++i) {
        engine::Http::Wait(1000);
        world.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(request->text(), "<xml/>");
}

}  // namespace
