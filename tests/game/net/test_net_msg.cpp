// Network records: the writers' bytes, the framing, the reader's handling of
// damaged messages, and the receive loop over the DirectPlay stand-in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dplay_testhooks.h"
#include "net_public.h"
#include "plat_public.h"
#include "win32.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Copies the bytes that wait to be sent, so the result stays valid after NetResetOut or the next
// writer changes the buffer.
Bytes pending() { return Bytes(NetOutBuffer, NetOutBuffer + NetOutPending); }

// What the reader reports for one record. The size counts the type byte and the fields but not the
// framing: a kill record takes 9 bytes in a message and has size 8 here.
struct Rec {
  uint8_t type;
  int known;
  size_t size;
};

// Walks a message from its start. NetNextRecord moves pos past each record and returns 0 at the
// end or at framing it cannot follow, so the list holds what was read up to that point.
std::vector<Rec> records(const Bytes &m) {
  std::vector<Rec> out;
  size_t pos = 0;
  NetRecordView r;
  while (NetNextRecord(m.data(), m.size(), &pos, &r)) out.push_back({r.type, r.known, r.size});
  return out;
}

// Comparing two vectors of Rec finds this operator through the namespace of Rec, so it has to stay
// in the same namespace as the type.
bool operator==(const Rec &a, const Rec &b) {
  return a.type == b.type && a.known == b.known && a.size == b.size;
}

class NetRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // These tests look at the buffer alone: no DirectPlay object is set, and each test starts with
    // nothing pending.
    gpDirectPlay3A = nullptr;
    NetResetOut();
  }
};

}  // namespace

// Runs each writer alone into an empty buffer and compares every byte. The first byte is the
// record's length, the second its type, and fields of several bytes are little-endian: kill
// 0x11223344 gives 8, 4, three zeros, then 44 33 22 11.
TEST_F(NetRecords, WritersProduceTheseBytes) {
  const float pos[3] = {1.0f, -2.0f, 0.5f}, ori[3] = {0.0f, 3.0f, -1.0f};
  const int8_t scores[8] = {1, -1, 2, 0, 0, 0, 0, 127};
  const uint8_t ammo[4] = {9, 8, 7, 6};
  struct Case {
    const char *what;
    void (*write)();
    Bytes bytes;
  };
  // The table holds plain function pointers, so its lambdas may not capture; static pointers are
  // reachable without a capture. They are set anew on each run because the arrays they point to
  // are locals that end with the test.
  static const float *p_pos, *p_ori;
  static const int8_t *p_scores;
  static const uint8_t *p_ammo;
  p_pos = pos;
  p_ori = ori;
  p_scores = scores;
  p_ammo = ammo;
  // A 32-bit field starts at offset 4 of its record and a 16-bit one at offset 2, which is where
  // the zeros after the type come from. 1.0f is 0x3F800000, hence 0, 0, 0x80, 0x3F; energy -5 is
  // the one byte 0xFB. In the dialog chat the 3 counts "HI" and its NUL, and two more zeros close
  // the record: 9 + 3 + 2 = 14.
  const Case cases[] = {
      {"kill", [] { NetSendKill(0x11223344); }, {8, 4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}},
      {"position", [] { NetWritePosition(p_pos, p_ori); },
       {28, 5, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F,
        0, 0, 0, 0, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0xBF}},
      {"bullet", [] { NetSendFireBullet(0); }, {8, 6, 0, 0, 0, 0, 0, 0, 0}},
      {"laser", [] { NetWriteFireLaser(); }, {1, 7}},
      {"missile", [] { NetSendFireMissile(5); }, {8, 8, 0, 0, 0, 5, 0, 0, 0}},
      {"plasma", [] { NetWriteFirePlasma(); }, {1, 9}},
      {"nuke", [] { NetSendFireNuke(0x01000000); }, {8, 10, 0, 0, 0, 0, 0, 0, 1}},
      {"energy", [] { NetSendEnergy(-5); }, {2, 12, 0xFB}},
      {"team scores", [] { NetSendTeamScores(p_scores); }, {9, 13, 1, 0xFF, 2, 0, 0, 0, 0, 127}},
      {"pickup taken", [] { NetSendPickupTaken(0x0102); }, {4, 14, 0, 2, 1}},
      {"target", [] { NetSendTarget(0xAABBCCDD); }, {8, 15, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA}},
      {"heartbeat", [] { NetSendHeartbeat(7, 0x1234); }, {4, 18, 7, 0x34, 0x12}},
      {"session request", [] { NetSendSessionRequest(); }, {1, 19}},
      {"score request", [] { NetSendScoreRequest(); }, {1, 20}},
      {"dead ammunition", [] { NetSendDeadAmmo(3, 0x10, p_ammo, p_pos); },
       {24, 21, 3, 0, 0, 0x10, 0, 0, 0, 9, 8, 7, 6, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F}},
      {"pickup value", [] { NetSendPickupValue(0x0203, 0x44); }, {8, 22, 0, 3, 2, 0x44, 0, 0, 0}},
      {"buoy", [] { NetWriteDropBuoy(); }, {1, 23}},
      {"clock request", [] { NetSendClockRequest(); }, {1, 24}},
      {"clock reply", [] { NetSendClockReply(2.5f); }, {8, 25, 0, 0, 0, 0, 0, 0x20, 0x40}},
      {"statistics acknowledged", [] { NetSendStatsAck(); }, {1, 27}},
      {"dialog chat", [] { NetSendDialogChat("HI"); }, {14, 28, 0, 0, 0, 0, 0, 0, 0, 3, 'H', 'I', 0, 0, 0}},
  };
  for (const Case &c : cases) {
    memset(NetOutBuffer, 0xEE, 64);  // padding must come out 0 whatever was there
    NetResetOut();
    c.write();
    EXPECT_EQ(pending(), c.bytes) << c.what;
    // The reader gets the table's bytes and not the buffer, so it is checked against the same
    // fixed layout even when a writer is wrong.
    auto rs = records(c.bytes);
    ASSERT_EQ(rs.size(), 1u) << c.what;
    EXPECT_EQ(rs[0].known, 1) << c.what;
    // All these records are shorter than 256 bytes, so the framing is one byte.
    EXPECT_EQ(rs[0].size + 1, c.bytes.size()) << c.what;
  }
}

// A chat record has 9 bytes before its text, then the text with its NUL, then two zeros. Twenty
// characters give 9 + 21 + 2 = 32, and the length byte in front makes 33.
TEST_F(NetRecords, ChatOfTwentyCharactersIsThirtyTwoBytesLong) {
  NetSendChat(0x0A0B0C0D, "ABCDEFGHIJKLMNOPQRST");
  Bytes b = pending();
  ASSERT_EQ(b.size(), 33u);
  EXPECT_EQ(b[0], 32);
  EXPECT_EQ(b[1], 11);
  // The record starts at b[1], so its offset 4 is b[5] and the text's length byte at offset 8 is
  // b[9].
  EXPECT_EQ(NetGet32(&b[5]), 0x0A0B0C0Du);
  EXPECT_EQ(b[9], 21);
  EXPECT_EQ(std::string((const char *)&b[10]), "ABCDEFGHIJKLMNOPQRST");
  // The text fills b[10] to b[29]; the last three bytes are its NUL and the two closing zeros.
  EXPECT_EQ(Bytes(b.end() - 3, b.end()), (Bytes{0, 0, 0}));
  // A text longer than its length byte allows is cut to 254 characters.
  NetResetOut();
  NetSendChat(0, std::string(400, 'X').c_str());
  b = pending();
  // 254 characters and the NUL make 255, the most a length byte can say. The record is then 9 +
  // 255 + 2 = 266 bytes, or 0x010A, which needs the three-byte framing 0, 0x0A, 0x01.
  ASSERT_EQ(b.size(), 3u + 266u);
  EXPECT_EQ((Bytes{b[0], b[1], b[2], b[3]}), (Bytes{0, 0x0A, 0x01, 11}));
  EXPECT_EQ(b[3 + 8], 255);
  EXPECT_EQ(records(b), (std::vector<Rec>{{11, 1, 266}}));
}

// Lengths 1 to 255 are framed by one byte. From 256 on a zero byte comes first and the length
// follows in two bytes, low byte first: 300 is 0x012C and gives 0, 0x2C, 0x01.
TEST_F(NetRecords, LongRecordsUseTheZeroByteAndASixteenBitLength) {
  struct {
    size_t length;
    Bytes framing;
  } cases[] = {{1, {1}}, {252, {252}}, {255, {255}}, {256, {0, 0, 1}}, {300, {0, 0x2C, 0x01}}};
  for (const auto &c : cases) {
    NetResetOut();
    uint8_t *r = NetRecord(c.length);
    ASSERT_NE(r, nullptr);
    // NetRecord reserves the space and writes the framing; the pointer it returns is past that, at
    // the type byte, which the caller fills in.
    r[0] = 40;
    EXPECT_EQ(NetOutPending, c.framing.size() + c.length);
    EXPECT_EQ(Bytes(NetOutBuffer, NetOutBuffer + c.framing.size()), c.framing) << c.length;
    EXPECT_EQ(r, NetOutBuffer + c.framing.size());
  }
  NetResetOut();
  // A length of 0 would look like the start of the long framing, and 65536 does not fit in sixteen
  // bits, so both are refused with a null pointer.
  EXPECT_EQ(NetRecord(0), nullptr);
  EXPECT_EQ(NetRecord(65536), nullptr);
  NetRecord(1)[0] = 7;
  // Longer than the whole buffer: refused, and what is pending stays.
  EXPECT_EQ(NetRecord(NET_OUT_BUFFER - 2), nullptr);
  EXPECT_EQ(NetOutPending, 2u);
  NetResetOut();
  // The longest record the buffer takes: three bytes of framing and NET_OUT_BUFFER - 3 of record
  // fill it to the last byte. One byte more was refused above.
  EXPECT_NE(NetRecord(NET_OUT_BUFFER - 3), nullptr);
  EXPECT_EQ(NetOutPending, NET_OUT_BUFFER);
}

// Two outcomes are told apart. A record whose framing holds but whose type or content does not is
// reported with known 0 and the walk goes on behind it; framing that cannot be followed, or type
// 0, ends the walk and keeps the records already read.
TEST_F(NetRecords, TheReaderSkipsUnknownAndShortRecordsAndStopsAtTheEnd) {
  // The text length says 21, but the record is filled with 'A' to its end, so the place where the
  // NUL belongs holds a letter.
  Bytes chat_no_nul = {32, 11, 0, 0, 0, 0, 0, 0, 0, 21};
  chat_no_nul.resize(33, 'A');
  Bytes chat_short = {14, 11, 0, 0, 0, 0, 0, 0, 0, 9, 'H', 'I', 0, 0, 0};  // says 9, has 5
  // In the first case length 5 covers 40, 1, 2, 3, 4, so the next record starts at the 1 and is
  // the laser shot of type 7. The expected size is always the record's own length, never the size
  // its type would normally have.
  const struct {
    const char *what;
    Bytes msg;
    std::vector<Rec> want;
  } cases[] = {
      {"unknown type 40 then a laser shot", {5, 40, 1, 2, 3, 4, 1, 7}, {{40, 0, 5}, {7, 1, 1}}},
      {"type outside 3..28 below", {2, 2, 9, 1, 9}, {{2, 0, 2}, {9, 1, 1}}},
      {"a long unknown record", [] {
         // The 300 bytes include the type 29, the first value above the known range. Together with
         // three bytes of framing they end at 303, where the buoy record begins.
         Bytes b = {0, 0x2C, 0x01, 29};
         b.resize(3 + 300, 0x55);
         b.push_back(1);
         b.push_back(23);
         return b;
       }(), {{29, 0, 300}, {23, 1, 1}}},
      {"a position shorter than its fields", {4, 5, 1, 2, 3, 1, 7}, {{5, 0, 4}, {7, 1, 1}}},
      {"a record running past the message", {1, 7, 28, 5, 0, 0, 0, 1, 2}, {{7, 1, 1}}},
      {"a long length running past", {0, 0x10, 0x00, 7}, {}},
      {"zero length in both forms ends", {1, 7, 0, 0, 0, 1, 9}, {{7, 1, 1}}},
      {"a cut long length ends", {1, 7, 0, 5}, {{7, 1, 1}}},
      {"type 0 ends", {1, 7, 3, 0, 1, 1, 1, 9}, {{7, 1, 1}}},
      {"chat without its NUL", chat_no_nul, {{11, 0, 32}}},
      {"chat whose text length passes its record", chat_short, {{11, 0, 14}}},
      {"chat with text length 0", {12, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{28, 0, 12}}},
      {"empty", {}, {}},
      {"a lone length byte", {8}, {}},
  };
  for (const auto &c : cases) EXPECT_EQ(records(c.msg), c.want) << c.what;
}

// A record of a fixed layout cut 1 to 4 bytes short is read as unknown at
// its own length, and the record after it is read whole: nothing of the
// next one is taken into the short one.
TEST_F(NetRecords, ARecordCutShortEndsAtItsOwnLengthBeforeTheNext) {
  // Static, so that the lambdas below can use the arrays without a capture and still convert to
  // function pointers.
  static const float pos[3] = {1.0f, 2.0f, 3.0f};
  static const uint8_t ammo[4] = {1, 2, 3, 4};
  const struct {
    const char *what;
    void (*write)();
  } writers[] = {
      {"kill", [] { NetSendKill(0x11223344); }},
      {"position", [] { NetWritePosition(pos, pos); }},
      {"energy", [] { NetSendEnergy(-5); }},
      {"pickup taken", [] { NetSendPickupTaken(0x0102); }},
      {"heartbeat", [] { NetSendHeartbeat(7, 0x1234); }},
      {"dead ammunition", [] { NetSendDeadAmmo(3, 0x10, ammo, pos); }},
      {"clock reply", [] { NetSendClockReply(2.5f); }},
  };
  for (const auto &w : writers) {
    NetResetOut();
    w.write();
    const Bytes whole = pending();
    const size_t length = whole[0];
    ASSERT_EQ(length + 1, whole.size()) << w.what;
    // The type byte has to remain: energy has length 2 and is cut by 1 only, since a cut of 2
    // would leave length 0, which means the long framing.
    for (size_t cut = 1; cut <= 4 && cut < length; cut++) {
      // The length byte is lowered to match what is left, so the framing stays correct and only
      // the fields are missing. A kill cut by 1 becomes 7 and its first 7 bytes, read as type 4,
      // known 0, size 7.
      Bytes msg = {uint8_t(length - cut)};
      msg.insert(msg.end(), whole.begin() + 1, whole.end() - long(cut));
      const Bytes next = {8, 4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};  // a whole kill record
      msg.insert(msg.end(), next.begin(), next.end());
      const std::vector<Rec> want = {{whole[1], 0, length - cut}, {4, 1, 8}};
      EXPECT_EQ(records(msg), want) << w.what << " cut by " << cut;
    }
  }
}

// ---------------------------------------------------------------------------
// Over the DirectPlay stand-in: two objects in this process.
// ---------------------------------------------------------------------------

namespace {

// Polls until the condition holds, because a sent message may reach the other object's queue later
// than Send returns. After ten seconds it gives up with false, so the caller's assertion fails
// instead of the test hanging. The steady clock is used since the platform clock may be a fake one
// that does not advance.
template <class F>
bool eventually(F done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// Sets up a session of two players in this process. A hosts it and is the object the game's own
// network code works on; B is the remote player, driven by direct Send and Receive calls.
class NetOverDirectPlay : public NetRecords {
 protected:
  IDirectPlay3A *A = nullptr, *B = nullptr;
  DPID a = 0, b = 0;

  void SetUp() override {
    NetRecords::SetUp();
    // Ends any failure that an earlier test forced on a DirectPlay call, before the objects are
    // made.
    DPLAY_test_reset();
    // Gives each process 16 ports picked by its process id, so that test programs running side by
    // side rarely meet. Process 12345 gets 30000 + 345 * 16 = 35520 to 35535; the highest possible
    // port is 61999.
    unsigned first = 30000 + unsigned(getpid() % 2000) * 16;
    PLAT_env_set("KROVANE_DPLAY_PORTS",
                 (std::to_string(first) + "-" + std::to_string(first + 15)).c_str());
    PLAT_clock_use_fake(100 * PLAT_CLOCK_FREQUENCY);
    // The process id is part of the application GUID, so a search for sessions does not match
    // those of another test process.
    GUID app{uint32_t(getpid()), 7, 7, {7}};
    // The session has to exist before B looks for it, so A is opened first.
    A = open(app, DPOPEN_CREATE, &a, "ANNA");
    B = open(app, DPOPEN_JOIN, &b, "BERT");
    // The join puts one system message into A's queue. Waiting for it here gives every test the
    // same start, and a test that counts A's queue must read or count this message too.
    ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));  // B's arrival
    gpDirectPlay3A = A;
    NetLocalId = a;
  }
  void TearDown() override {
    // Cleared before the release, so that the global never points to a released object.
    gpDirectPlay3A = nullptr;
    if (A) A->Release();
    if (B) B->Release();
    PLAT_clock_use_real();
  }

  // Brings one object to the point where it can send: connection, session, then player. A host
  // creates the session; a guest first has to find its instance GUID.
  IDirectPlay3A *open(const GUID &app, DWORD how, DPID *id, const char *name) {
    IDirectPlay3A *dp = nullptr;
    DPLAY_create_instance(CLSID_DirectPlay, IID_IDirectPlay3A, (void **)&dp);
    uint8_t conn[16];
    // The callback is a plain function pointer and hands its result back through ctx. Returning 1
    // continues the enumeration, so the last connection listed is the one kept.
    dp->EnumConnections(nullptr, [](const GUID *, void *c, DWORD, const DPNAME *, DWORD,
                                    void *ctx) -> BOOL {
      memcpy(ctx, c, 16);
      return 1;
    }, conn, 0);
    EXPECT_EQ(dp->InitializeConnection(conn, 0), DP_OK);
    DPSESSIONDESC2 d{};
    d.dwSize = sizeof d;
    d.guidApplication = app;
    d.dwMaxPlayers = 8;
    if (how == DPOPEN_JOIN) {
      // Fills in guidInstance, by which Open knows the session to join.
      dp->EnumSessions(&d, 300, [](const DPSESSIONDESC2 *s, DWORD *, DWORD flags,
                                   void *ctx) -> BOOL {
        // On a timeout there is no session description to read. Returning 0 ends the search in
        // either case: after the first session found, or after one wait without any.
        if (!(flags & DPESC_TIMEDOUT)) *(GUID *)ctx = s->guidInstance;
        return 0;
      }, &d.guidInstance, DPENUMSESSIONS_ALL);
    }
    EXPECT_EQ(dp->Open(&d, how), DP_OK);
    DPNAME n{sizeof n, 0, const_cast<char *>(name), nullptr};
    EXPECT_EQ(dp->CreatePlayer(id, &n, nullptr, nullptr, 0, 0), DP_OK);
    return dp;
  }

  // Reads one message and shrinks the buffer to the size Receive reported. An empty result means
  // that nothing was read, whether the queue was empty or the call failed.
  Bytes take(IDirectPlay3A *dp) {
    Bytes buf(70000);
    DPID from, to;
    DWORD size = DWORD(buf.size());
    if (dp->Receive(&from, &to, DPRECEIVE_ALL, buf.data(), &size) != DP_OK) return {};
    buf.resize(size);
    return buf;
  }
};

// The log both handlers write to, in the order of their calls. It is shared by the tests, so each
// clears it before a pass it wants to check.
std::vector<std::string> seen;
// Also reads the three bytes behind the message: the receive loop has to keep them readable and
// zero. The OR of them is 0 only if all three are.
void note_game(DPID, const uint8_t *msg, size_t size) {
  seen.push_back("game " + std::to_string(size) + " tail " +
                 std::to_string(msg[size] | msg[size + 1] | msg[size + 2]));
}
// A system message starts with its 32-bit type; a player's arrival is type 3.
void note_system(const uint8_t *msg, size_t size) {
  DWORD type;
  memcpy(&type, msg, 4);
  seen.push_back("system " + std::to_string(type) + " " + std::to_string(size >= 4));
}
// Answers every message with 9000 bytes of records.
void answer_big(DPID, const uint8_t *, size_t) {
  // A record of 299 bytes needs the long framing and takes 302 bytes in the buffer, so 30 of them
  // add 9060.
  for (int i = 0; i < 30; i++) NetRecord(299)[0] = 40;
}

}  // namespace

// Fills the buffer in steps of 300 bytes (297 and three of framing), then in steps of 2, until
// fewer than the 29 bytes of a position record are free.
TEST_F(NetOverDirectPlay, AWriterThatWouldNotFitSendsThePendingBytesFirst) {
  while (NetOutPending + 300 <= NET_OUT_BUFFER) NetRecord(297)[0] = 40;
  while (NetOutPending + 29 <= NET_OUT_BUFFER) NetRecord(1)[0] = 40;
  size_t before = NetOutPending;
  Bytes first = pending();
  // The temporary vectors live until the end of this statement, long enough for the writer to copy
  // their values.
  NetWritePosition(std::vector<float>(3, 1.0f).data(), std::vector<float>(3, 0.0f).data());
  ASSERT_GT(before + 29, NET_OUT_BUFFER);
  EXPECT_EQ(NetOutPending, 29u);
  EXPECT_EQ(NetOutBuffer[1], NET_REC_POSITION);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  // What was pending arrives as one message of its own, unchanged, and the position is not part of
  // it.
  EXPECT_EQ(take(B), first);
  // The update's flush sends the rest and empties the buffer.
  NetFlush();
  EXPECT_EQ(NetOutPending, 0u);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  EXPECT_EQ(take(B).size(), 29u);
  NetFlush();  // nothing pending: nothing sent
  EXPECT_EQ(DPLAY_test_queued(B), 0);
}

TEST_F(NetOverDirectPlay, TheReceiveLoopDropsOversizedMessagesAndGoesOnPastErrors) {
  seen.clear();
  Bytes small = {1, 7};
  // The message starts with a well-formed plasma shot, so only its size can be the reason to
  // refuse it.
  Bytes huge(32001, 0);
  huge[0] = 1;
  huge[1] = 9;
  // Clears the refusals counted so far, so that the count of 3 below comes from this test alone.
  NetResetChecks();
  ASSERT_EQ(B->Send(b, a, 0, small.data(), 2), DP_OK);
  for (int i = 0; i < 3; i++) ASSERT_EQ(B->Send(b, a, 0, huge.data(), DWORD(huge.size())), DP_OK);
  ASSERT_EQ(B->Send(b, a, 0, small.data(), 2), DP_OK);
  // B's arrival, two small messages and three huge ones.
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 6; }));
  W32_test_reset_debug_output();
  NetReceiveWith(note_game, note_system);
  EXPECT_EQ(seen, (std::vector<std::string>{"system 3 1", "game 2 tail 0", "game 2 tail 0"}));
  // A dropped message leaves the queue as well; otherwise it would block the ones behind it.
  EXPECT_EQ(DPLAY_test_queued(A), 0);
  // Counted for its sender, said once in his name, never once a message.
  EXPECT_EQ(NetRefused[NET_MAX_PLAYER][NET_REFUSE_OVERSIZE], 3u);
  std::string said = W32_test_debug_output();
  EXPECT_EQ(said.find("DPERR_BUFFERTOOSMALL"), std::string::npos) << said;
  EXPECT_NE(said.find("(BERT) sends records it may not (oversize)"), std::string::npos) << said;
  size_t at = said.find("sends records it may not (oversize)");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find("sends records it may not (oversize)", at + 1), std::string::npos) << said;

  // A receive error is named and the loop goes on to the next message.
  for (int i = 0; i < 2; i++) ASSERT_EQ(B->Send(b, a, 0, small.data(), 2), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 2; }));
  // Fails the next Receive only. That failed try uses up one of the two reads of the pass, so one
  // message is handled now and the other waits for the next pass.
  DPLAY_test_fail("Receive", DPERR_CONNECTIONLOST, 1);
  seen.clear();
  W32_test_reset_debug_output();
  NetReceiveWith(note_game, note_system);
  EXPECT_EQ(seen, std::vector<std::string>{"game 2 tail 0"});
  EXPECT_NE(std::string(W32_test_debug_output()).find("DPERR_CONNECTIONLOST"), std::string::npos);
  NetReceiveWith(note_game, note_system);
  EXPECT_EQ(DPLAY_test_queued(A), 0);

  // A lasting error ends the pass after a few instead of spinning through
  // the whole queue.
  for (int i = 0; i < 20; i++) ASSERT_EQ(B->Send(b, a, 0, small.data(), 2), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 20; }));
  // Many more failures than a pass can make, so the error lasts until the reset below.
  DPLAY_test_fail("Receive", DPERR_CONNECTIONLOST, 1000000);
  seen.clear();
  W32_test_reset_debug_output();
  NetReceiveWith(note_game, note_system);
  EXPECT_TRUE(seen.empty());
  // A failed Receive takes nothing from the queue, so all 20 messages are still there to be read
  // once the error is gone.
  EXPECT_EQ(DPLAY_test_queued(A), 20);
  std::string out = W32_test_debug_output();
  size_t lines = 0;
  // Each failed Receive prints the name once, so the number of names is the number of tries before
  // the pass gave up.
  for (size_t at = out.find("DPERR_CONNECTIONLOST"); at != std::string::npos;
       at = out.find("DPERR_CONNECTIONLOST", at + 1))
    lines++;
  EXPECT_EQ(lines, size_t(NET_RECEIVE_ERRORS));
  // Ends the forced failure but leaves the objects and their queues alone, which the 20 messages
  // read next depend on.
  DPLAY_test_reset();
  seen.clear();
  NetReceiveWith(note_game, note_system);
  EXPECT_EQ(seen.size(), 20u);
}

// Every DirectPlay code has its name (both names for the two named twice),
// padded with spaces or tabs before its line end; 0 and a code of no one
// print nothing.
TEST(NetErrorName, EveryCodeHasItsText) {
  // The names stand without "DPERR_", in the order they are printed. A code with two names has
  // both, separated by one space.
  const struct {
    HRESULT code;
    const char *names;
  } table[] = {
      {DPERR_ALREADYINITIALIZED, "ALREADYINITIALIZED"}, {DPERR_ACCESSDENIED, "ACCESSDENIED"},
      {DPERR_ACTIVEPLAYERS, "ACTIVEPLAYERS"}, {DPERR_BUFFERTOOSMALL, "BUFFERTOOSMALL"},
      {DPERR_CANTADDPLAYER, "CANTADDPLAYER"}, {DPERR_CANTCREATEGROUP, "CANTCREATEGROUP"},
      {DPERR_CANTCREATEPLAYER, "CANTCREATEPLAYER"}, {DPERR_CANTCREATESESSION, "CANTCREATESESSION"},
      {DPERR_CAPSNOTAVAILABLE, "CAPSNOTAVAILABLE"}, {DPERR_EXCEPTION, "EXCEPTION"},
      {DPERR_GENERIC, "GENERIC"}, {DPERR_INVALIDFLAGS, "INVALIDFLAGS"},
      {DPERR_INVALIDOBJECT, "INVALIDOBJECT"}, {DPERR_INVALIDPARAMS, "INVALIDPARAM INVALIDPARAMS"},
      {DPERR_INVALIDPLAYER, "INVALIDPLAYER"}, {DPERR_INVALIDGROUP, "INVALIDGROUP"},
      {DPERR_NOCAPS, "NOCAPS"}, {DPERR_NOCONNECTION, "NOCONNECTION"},
      {DPERR_OUTOFMEMORY, "NOMEMORY OUTOFMEMORY"}, {DPERR_NOMESSAGES, "NOMESSAGES"},
      {DPERR_NONAMESERVERFOUND, "NONAMESERVERFOUND"}, {DPERR_NOPLAYERS, "NOPLAYERS"},
      {DPERR_NOSESSIONS, "NOSESSIONS"}, {DPERR_PENDING, "PENDING"},
      {DPERR_SENDTOOBIG, "SENDTOOBIG"}, {DPERR_TIMEOUT, "TIMEOUT"},
      {DPERR_UNAVAILABLE, "UNAVAILABLE"}, {DPERR_UNSUPPORTED, "UNSUPPORTED"},
      {DPERR_BUSY, "BUSY"}, {DPERR_USERCANCEL, "USERCANCEL"},
      {DPERR_NOINTERFACE, "NOINTERFACE"}, {DPERR_CANNOTCREATESERVER, "CANNOTCREATESERVER"},
      {DPERR_PLAYERLOST, "PLAYERLOST"}, {DPERR_SESSIONLOST, "SESSIONLOST"},
      {DPERR_UNINITIALIZED, "UNINITIALIZED"}, {DPERR_NONEWPLAYERS, "NONEWPLAYERS"},
      {DPERR_INVALIDPASSWORD, "INVALIDPASSWORD"}, {DPERR_CONNECTING, "CONNECTING"},
      {DPERR_CONNECTIONLOST, "CONNECTIONLOST"}, {DPERR_UNKNOWNMESSAGE, "UNKNOWNMESSAGE"},
      {DPERR_BUFFERTOOLARGE, "BUFFERTOOLARGE"}, {DPERR_CANTCREATEPROCESS, "CANTCREATEPROCESS"},
      {DPERR_APPNOTSTARTED, "APPNOTSTARTED"}, {DPERR_INVALIDINTERFACE, "INVALIDINTERFACE"},
      {DPERR_NOSERVICEPROVIDER, "NOSERVICEPROVIDER"}, {DPERR_UNKNOWNAPPLICATION, "UNKNOWNAPPLICATION"},
      {DPERR_NOTLOBBIED, "NOTLOBBIED"}, {DPERR_AUTHENTICATIONFAILED, "AUTHENTICATIONFAILED"},
      {DPERR_CANTLOADSSPI, "CANTLOADSSPI"}, {DPERR_ENCRYPTIONFAILED, "ENCRYPTIONFAILED"},
      {DPERR_SIGNFAILED, "SIGNFAILED"}, {DPERR_CANTLOADSECURITYPACKAGE, "CANTLOADSECURITYPACKAGE"},
      {DPERR_ENCRYPTIONNOTSUPPORTED, "ENCRYPTIONNOTSUPPORTED"}, {DPERR_CANTLOADCAPI, "CANTLOADCAPI"},
      {DPERR_NOTLOGGEDIN, "NOTLOGGEDIN"}, {DPERR_LOGONDENIED, "LOGONDENIED"},
  };
  static_assert(sizeof table / sizeof table[0] == 56);
  std::vector<HRESULT> codes;
  for (const auto &e : table) {
    W32_test_reset_debug_output();
    NetErrorName(e.code);
    std::string out = W32_test_debug_output();
    // The printed names, each "DPERR_" NAME, padding, line end.
    std::string names;
    // Takes the output apart line by line and joins the bare names with spaces, to be compared
    // with the table's text.
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      ASSERT_NE(end, std::string::npos) << e.names;
      std::string line = out.substr(at, end - at);
      ASSERT_EQ(line.compare(0, 6, "DPERR_"), 0) << line;
      size_t pad = line.find_first_of(" \t");
      if (pad != std::string::npos) {
        // After the first blank only more blanks may follow up to the line end.
        EXPECT_EQ(line.find_first_not_of(" \t", pad), std::string::npos) << line;
      }
      if (!names.empty()) names += ' ';
      // Skips the six characters of "DPERR_" and stops at the padding. For DPERR_PENDING the
      // padding starts at 13, so 7 characters are taken; without padding the count is npos and the
      // rest of the line is used.
      names.append(line, 6, pad == std::string::npos ? pad : pad - 6);
      at = end + 1;
    }
    EXPECT_EQ(names, e.names);
    char short_name[32];
    ASSERT_NE(NetErrorShortName(e.code, short_name, sizeof short_name), nullptr);
    // The short name has to stand at the very start of the table's text, so for a code with two
    // names it is the first one.
    EXPECT_EQ(std::string(e.names).find(short_name), 0u) << short_name;
    codes.push_back(e.code);
  }
  // Sorting brings equal codes next to each other, where adjacent_find sees them.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());  // 56 different codes
  // The loop above accepts any padding; these entries fix the exact output, including which blanks
  // are used.
  const struct {
    HRESULT code;
    const char *text;
  } exact[] = {
      {DPERR_ALREADYINITIALIZED, "DPERR_ALREADYINITIALIZED\n"},
      {DPERR_PENDING, "DPERR_PENDING\t\t\t   \n"},
      {DPERR_LOGONDENIED, "DPERR_LOGONDENIED               \n"},
      {0, ""},
      {HRESULT(0x88771234u), ""},
  };
  for (const auto &e : exact) {
    W32_test_reset_debug_output();
    NetErrorName(e.code);
    EXPECT_EQ(std::string(W32_test_debug_output()), e.text);
  }
}

// A peer that answers every message at once: each message read here makes
// another arrive before the next is read.
IDirectPlay3A *echo_peer;
// The handler gets no context argument, so the peer, the ids and the counter are globals that the
// test sets before its pass.
DPID echo_from, echo_to;
int echo_handled;
void echo_answer(DPID, const uint8_t *, size_t) {
  echo_handled++;
  // Taken before the answer is sent, so that the wait below is for exactly one more message.
  // Without that wait the pass could end before the answer arrives, and the test would show
  // nothing.
  const int queued = DPLAY_test_queued(gpDirectPlay3A);
  const uint8_t m[2] = {1, 7};
  echo_peer->Send(echo_from, echo_to, 0, const_cast<uint8_t *>(m), 2);
  eventually([&] { return DPLAY_test_queued(gpDirectPlay3A) == queued + 1; });
}

// One pass reads only the messages queued when it began: what arrives
// meanwhile waits for the next frame, so such a peer cannot hold the frame
// in the receive loop for ever.
TEST_F(NetOverDirectPlay, APassReadsOnlyWhatWasQueuedWhenItBegan) {
  // With no handlers given, the message is read and dropped.
  NetReceiveWith(nullptr, nullptr);  // B's arrival
  Bytes small = {1, 7};
  for (int i = 0; i < 3; i++) ASSERT_EQ(B->Send(b, a, 0, small.data(), 2), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 3; }));
  echo_peer = B;
  echo_from = b;
  echo_to = a;
  echo_handled = 0;
  NetReceiveWith(echo_answer, nullptr);
  EXPECT_EQ(echo_handled, 3);
  EXPECT_EQ(DPLAY_test_queued(A), 3);  // the three answers, for the next pass
  // The second pass reads the three answers of the first, and each of those brings a new one in
  // turn.
  NetReceiveWith(echo_answer, nullptr);
  EXPECT_EQ(echo_handled, 6);
  // B is released when the test ends, so the global must not keep pointing to it.
  echo_peer = nullptr;
}

TEST_F(NetOverDirectPlay, AnswersPilingUpAreSentOnceMoreThan16000BytesWait) {
  NetReceiveWith(nullptr, nullptr);  // B's arrival
  Bytes small = {1, 19};
  for (int i = 0; i < 3; i++) ASSERT_EQ(B->Send(b, a, 0, small.data(), 2), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 3; }));
  NetReceiveWith(answer_big, nullptr);
  // 9060 bytes per answer: sent after the second (18120) and the third stays.
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) == 1; }));
  // Both answers travel in a single message: the buffer is sent whole, not one answer at a time.
  EXPECT_EQ(take(B).size(), 2u * 30u * 302u);
  // The end of a pass does not send by itself; what is left waits for a NetFlush or for more
  // answers.
  EXPECT_EQ(NetOutPending, 30u * 302u);
}

TEST_F(NetOverDirectPlay, ThePumpThreadKeepsTheSessionAnsweredDuringALoad) {
  // The pump's 50 ms wait is a real one here: the clock is the real clock.
  PLAT_clock_use_real();
  NetSession = NetSessionBlock{};
  NetSession.started = 1;
  NetSession.local_state = 1;  // Play pressed; the level is loading
  NetIsHost = 1;
  // Removes hooks that an earlier test may have set.
  NetHooks = NetGameHooks{};
  NetReceive();  // the guest's arrival: the host enters it
  // Drops what the arrival caused to be written, so that the first message B gets is the answer to
  // its request.
  NetResetOut();
  // From here until the stop, the pump thread works on A and the output buffer. The test itself
  // uses only B and local copies meanwhile.
  ASSERT_EQ(NetPumpThreadStart([] {
    NetCheckClock += 1.0f;  // each pass is a later moment: requests are answered again
    NetReceive();
    NetFlush();
  }), 0);
  EXPECT_EQ(NetPumpThreadStart([] {}), -1);  // one at a time
  // The main thread is busy; the guest asks for the session block twice.
  Bytes request = {1, 19};
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(B->Send(b, a, 0, request.data(), 2), DP_OK);
    ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(B) >= 1; }));
    Bytes answer = take(B);
    // One length byte and a record of 252. The session block starts at offset 5, behind the length
    // byte, the type and three more bytes.
    ASSERT_EQ(answer.size(), 253u);
    const uint8_t *last = answer.data();
    EXPECT_EQ(last[1], NET_REC_SESSION);
    // The host entered the guest from DirectPlay's message.
    NetSessionBlock got;
    NetSessionDecode(last + 5, &got);
    EXPECT_STREQ(got.players[0].name, "BERT");
    EXPECT_EQ(got.players[0].id, b);
  }
  NetPumpThreadStop();
  // Stopped: nothing answers any more.
  ASSERT_EQ(B->Send(b, a, 0, request.data(), 2), DP_OK);
  // The request reaches A's queue and stays there, which shows that no pass runs after the stop
  // has returned.
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == 1; }));
  EXPECT_EQ(DPLAY_test_queued(B), 0);
  NetPumpThreadStop();  // a second stop does nothing
}

TEST_F(NetOverDirectPlay, AHostileBurstThroughTheSessionChangesNothing) {
  // A is a guest in play here; B, a player of the session, turns hostile.
  NetSession = NetSessionBlock{};
  // The fields get values other than their defaults, so that a block taken over or cleared shows
  // up in the comparison at the end.
  NetSession.level = 13;
  NetSession.mode = 4;
  NetSession.tick = 26;
  NetSession.radar = 18;
  NetSession.bonus = 21;
  NetSession.winning = 9;
  NetSession.sequence = 3;
  // Player 0 is B and player 1 is A, each the single member of one team; the player entries and
  // the team lists have to agree.
  NetSession.players[0] = {2, b, "BERT", 0};
  NetSession.players[1] = {1, a, "ANNA", 1};
  NetSession.teams[0] = {1, {0}};
  NetSession.teams[1] = {1, {1}};
  NetIsHost = 0;
  NetSettings = NetSettingsRec{};
  NetHooks = NetGameHooks{};
  NetResetTables();
  NetSyncPlayers(1);
  NetSyncPlayers(0);
  NetSession.local_state = 2;
  // A score and a kill that are not 0, so that a wiped table would be noticed.
  NetTeam[0].score = 4;
  KillTable[1][0] = 2;
  NetReceive();  // B's arrival, ignored by a guest
  NetResetOut();
  // Flattens the session, the player, team and kill tables and the game state into one byte
  // string, so a single comparison covers them all. The team fields are added one by one, which
  // leaves anything else in NetTeamRec out of the comparison.
  auto state = [] {
    Bytes s(NET_SESSION_BYTES);
    NetSessionEncode(NetSession, s.data());
    auto add = [&](const void *p, size_t n) {
      s.insert(s.end(), (const uint8_t *)p, (const uint8_t *)p + n);
    };
    add(NetPlayer, sizeof NetPlayer);
    for (const NetTeamRec &t : NetTeam) {
      add(&t.count, 1);
      add(t.members, 8);
      add(&t.score, 1);
    }
    add(KillTable, sizeof KillTable);
    add(&NetSettings.game_state, 4);
    return s;
  };
  Bytes before = state();
  Bytes bad_block(253, 0);
  bad_block[0] = 252;
  bad_block[1] = 16;
  NetSessionBlock evil = NetSession;
  // Differs from the session's 3, so that taking over this block would change the state.
  evil.sequence = 200;
  NetSessionEncode(evil, &bad_block[5]);
  // The block starts at 5, and the member count of its team 1 lies 13 + 9 bytes into it.
  bad_block[5 + 13 + 9] = 12;  // team 1 says twelve members
  // In order: a zero length in the long framing, unknown types 200 and 2, a position and a length
  // of 65535 that run past the message, a chat whose text length passes its end, the session block
  // with the wrong count, and an oversized message.
  std::vector<Bytes> burst = {
      {0, 0, 0},
      {1, 200, 1, 2},
      {28, 5, 1},
      {0, 0xFF, 0xFF, 5},
      {32, 11, 0, 0, 0, 0, 0, 0, 0, 99, 'A', 'B'},
      bad_block,
      Bytes(32001, 40),
  };
  // Each of these messages holds three well-formed records: plasma shot, laser shot and energy 50.
  for (int i = 0; i < 200; i++) burst.push_back({1, 9, 1, 7, 2, 12, 50});  // flood (no-ops here)
  for (const Bytes &m : burst) ASSERT_EQ(B->Send(b, a, 0, m.data(), DWORD(m.size())), DP_OK);
  ASSERT_TRUE(eventually([&] { return DPLAY_test_queued(A) == int(burst.size()); }));
  NetHooks.fire = [](int, uint32_t, DPID) {};
  NetHooks.damage_effects = [](int, int) {};
  NetReceive();
  // The whole burst of 207 messages was queued before the pass began, so one pass has to read all
  // of it, past every damaged message.
  EXPECT_EQ(DPLAY_test_queued(A), 0);
  EXPECT_EQ(state(), before);
}
