// The netplay provider: a table of operations a game may hand to the
// launcher (game info's `netplay`), and the records those operations fill.
// The launcher holds no sockets and speaks no protocol; it calls these on
// its UI thread, tests every pointer first (any slot may be null; a missing
// query counts as 0, a missing text as empty) and reads returned texts only
// until the next call. Records are zeroed by the launcher before a fill.
// Plain C layout: every slot is one pointer wide, unused slots included, so
// a provider built elsewhere lines up slot for slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/launcher_api.h"

// Defines the binary contract between the launcher and a provider: a table of function pointers
// and the fixed-width records they fill. Lists come as a count and one fill per index, as with
// lobby_count and lobby_at. The records hold only char arrays and 32-bit integers, with array
// widths that are multiples of 4, so they have no padding. The table carries no size or version
// field, so both sides must agree on every slot, and the assertions at the end stop the build when
// a checked position or width moves.
constexpr size_t kNetplayLobbyIdSize = 40;
constexpr size_t kNetplayLobbyNameSize = 160;
constexpr size_t kNetplayCountrySize = 4;
constexpr size_t kNetplayAddressSize = 64;
constexpr size_t kNetplayNameSize = 64;
// The same width as kModerationIdSize, so an account id from these records fits the moderation
// table uncut. Widening this one alone would make plinth_moderation_set cut longer ids to 39
// characters.
constexpr size_t kNetplayAccountIdSize = 40;
constexpr size_t kNetplayChatTextSize = 256;
constexpr size_t kNetplayRelaySize = 200;
constexpr size_t kNetplayLaunchErrorSize = 512;
constexpr int kNetplayHostAddressSlots = 8;

// One row of the lobby browser; also what join_lobby is given.
struct PlinthLauncherCNetplayLobby {
    // In this 40-byte field "lan:", the second ':', a five-digit port and the NUL take 11 bytes,
    // which leaves 29 for the host.
    char lobby_id[kNetplayLobbyIdSize];  // "lan:<host>:<port>" for a LAN / Direct IP room
    char name[kNetplayLobbyNameSize];
    int32_t players;
    int32_t max_players;
    int32_t has_password;
    // The record arrives zeroed and 0 counts as a known value, so a provider that does not know
    // the latency has to write a negative number.
    int32_t latency_ms;  // below 0: unknown
    int32_t linked;      // 1: a linked two-console room
    // Four bytes wide, so that the integers after it stay 4-byte aligned without padding.
    char country[kNetplayCountrySize];
    int32_t spectators_allowed;
    int32_t spectator_capacity;
    int32_t spectators;
};

struct PlinthLauncherCNetplayHostAddress {
    char address[kNetplayAddressSize];
    char label[kNetplayAddressSize];
};

struct PlinthLauncherCNetplayOnlinePlayer {
    char name[kNetplayNameSize];
    char account_id[kNetplayAccountIdSize];
    char country[kNetplayCountrySize];
    char lobby_name[64];
    int32_t in_lobby;
    int32_t hosting;
    int32_t is_self;
};

struct PlinthLauncherCNetplayQueue {
    char id[48];
    char label[64];
    char description[128];
    char release[52];
};

struct PlinthLauncherCNetplayMatchOffer {
    char opponent_name[kNetplayNameSize];
    char handle[64];
    char country[kNetplayCountrySize];
    char queue_name[64];
    int32_t latency_ms;  // below 0: unknown
    int32_t seconds_left;
};

// A room member, seated or watching.
struct PlinthLauncherCNetplayMember {
    // Not the same as the index given to member_at: kick and move_member take a slot.
    int32_t slot;  // seat 0.. for a player, the provider's slot for a spectator
    char name[kNetplayNameSize];  // empty: the record is empty
    char account_id[kNetplayAccountIdSize];
    int32_t ready;
    int32_t is_host;
    int32_t latency_ms;  // below 0: unknown
    int32_t is_self;
    int32_t bios_known;
    int32_t has_bios_dump;
    int32_t uses_open_bios;
    int32_t is_spectator;
    int32_t card_capable;
    int32_t has_card;
    int32_t card_offered;
    char country[kNetplayCountrySize];
};

struct PlinthLauncherCNetplayChatLine {
    char sender[kNetplayNameSize];
    // Shares the account id width although it identifies a message, so changing that constant
    // resizes this field as well.
    char message_id[kNetplayAccountIdSize];
    char sender_account_id[kNetplayAccountIdSize];
    char text[kNetplayChatTextSize];
    int32_t is_self;
    int32_t is_system;
    // Compare it for inequality only: a change is promised, an increase is not.
    uint32_t stamp;  // changes whenever a newer line arrives
};

// The provider table. The comment before each slot gives its position;
// `unused_*` slots keep the layout and are never called.
struct PlinthLauncherCNetplayCallbacks {
    // Handed back as the first argument of every call; to the launcher it is an untyped pointer
    // with nothing to read.
    void* ctx;                                            // 0
    const char* (*provider_lobby_url)(void* ctx);         // 1
    void (*set_lobby_url)(void* ctx, const char* url);    // 2
    void (*connect)(void* ctx);                           // 3
    int (*is_connected)(void* ctx);                       // 4
    void (*pump)(void* ctx);                              // 5
    void (*set_player_name)(void* ctx, const char* name); // 6
    const char* (*provider_player_name)(void* ctx);       // 7
    void (*refresh_lobbies)(void* ctx);                   // 8
    int (*lobby_count)(void* ctx);                        // 9
    int (*lobby_at)(void* ctx, int index, PlinthLauncherCNetplayLobby* out);  // 10
    int (*local_ip)(void* ctx, char* buf, size_t size);   // 11: size 64
    int (*public_ip)(void* ctx, char* buf, size_t size);  // 12: size 64
    // 13: 0 created, -4 the port is in use, other failed.
    int (*host_lobby)(void* ctx, const char* name, const char* endpoint, const char* password,
                      const PlinthLauncherCSettings* settings, int lan, int max_players);
    // 14: 0 joined, -2 wrong password, -3 nobody answered, other failed.
    int (*join_lobby)(void* ctx, const PlinthLauncherCNetplayLobby* lobby, const char* password,
                      const char* bind_endpoint);
    void (*leave_lobby)(void* ctx);                                           // 15
    int (*in_lobby)(void* ctx);                                               // 16
    int (*is_host)(void* ctx);                                                // 17
    int (*member_count)(void* ctx);                                           // 18
    int (*member_at)(void* ctx, int index, PlinthLauncherCNetplayMember* out);  // 19
    // 0 is success here, the same value a missing query counts as, so an empty slot has to be told
    // apart by its pointer before the result is read.
    int (*move_member)(void* ctx, int from_slot, int to_slot);                // 20: 0 done
    // Slots 21 and 22 still take up space: dropping them would move set_prestart_flag from 23 to
    // 21 and send later calls to the wrong function.
    void* unused_21;
    void* unused_22;
    void (*set_prestart_flag)(void* ctx, int flag);                           // 23
    int (*start_match)(void* ctx, const PlinthLauncherCSettings* settings);   // 24: 0 started
    int (*match_ready)(void* ctx);                                            // 25
    void (*ack_match)(void* ctx);                                             // 26
    // No size is passed, so both sides rely on kLauncherNetplayMatchSize: a provider that fills
    // the full record would overrun a shorter buffer.
    int (*match_info)(void* ctx, uint8_t* record);  // 27: kLauncherNetplayMatchSize bytes
    int (*host_address_at)(void* ctx, int index, PlinthLauncherCNetplayHostAddress* out);  // 28
    void (*kick)(void* ctx, int slot);                                        // 29
    const char* (*last_error_code)(void* ctx);                                // 30
    void (*clear_last_error)(void* ctx);                                      // 31
    int (*input_delay)(void* ctx);                                            // 32
    void (*set_input_delay)(void* ctx, int frames);                           // 33
    int (*room_flag_a)(void* ctx);                                            // 34
    void* unused_35;
    int (*room_max_players)(void* ctx);                                       // 36
    int (*room_flag_b)(void* ctx);                                            // 37
    void* unused_38;
    int (*rollback_available)(void* ctx);                                     // 39
    void (*set_rollback)(void* ctx, int flag);                                // 40
    int (*input_prediction)(void* ctx);                                       // 41
    void (*set_input_prediction)(void* ctx, int frames);                      // 42
    int (*multitap_analog_on)(void* ctx);                                     // 43
    void (*set_multitap_analog)(void* ctx, int flag);                         // 44
    int (*is_connecting)(void* ctx);                                          // 45
    void* unused_46;
    void* unused_47;
    void* unused_48;
    void* unused_49;
    void* unused_50;
    void* unused_51;
    void* unused_52;
    int (*link_supported)(void* ctx);                                         // 53
    int (*link_mode)(void* ctx);                                              // 54
    void (*set_link_mode)(void* ctx, int linked);                             // 55
    // Slots 56 to 58 here and 60 to 63 further down keep prestart_query at 59 and request_seat at
    // 64.
    void* unused_56;
    void* unused_57;
    void* unused_58;
    int (*prestart_query)(void* ctx);                                         // 59
    void* unused_60;
    void* unused_61;
    void* unused_62;
    void* unused_63;
    int (*request_seat)(void* ctx, int slot);                                 // 64: 0 sent
    int (*request_swap)(void* ctx, int slot);                                 // 65: 0 sent
    int (*incoming_swap)(void* ctx, char* name, size_t name_size, int* from_slot);  // 66: size 64
    void (*answer_swap)(void* ctx, int accept);                               // 67
    // A missing slot reads as 0, which falls under nothing, so no swap appears to be waiting.
    int (*swap_result)(void* ctx);  // 68: -1 declined, 1 waiting, 2 accepted, other nothing
    void (*clear_swap_result)(void* ctx);                                     // 69
    int (*spectators_allowed)(void* ctx);                                     // 70
    void (*set_spectators_allowed)(void* ctx, int flag);                      // 71
    int (*room_has_spectators)(void* ctx);                                    // 72
    int (*spectator_capacity)(void* ctx);                                     // 73
    void* unused_74;
    void* unused_75;
    int (*first_spectator_slot)(void* ctx, int place);                        // 76: called with 0
    void (*set_memory_card_offer)(void* ctx, int has_card, int offer);        // 77: offer -1 unchanged
    int (*guest_cards_allowed)(void* ctx);                                    // 78
    void (*set_guest_cards_allowed)(void* ctx, int flag);                     // 79
    int (*lobby_chat_send)(void* ctx, const char* text);                      // 80: 0 sent
    int (*lobby_chat_count)(void* ctx);                                       // 81
    int (*lobby_chat_line)(void* ctx, int index, PlinthLauncherCNetplayChatLine* out);  // 82
    int (*host_can_spectate)(void* ctx);                                      // 83
    int (*online_count)(void* ctx);                                           // 84
    int (*online_player_at)(void* ctx, int index, PlinthLauncherCNetplayOnlinePlayer* out);  // 85
    int (*server_chat_send)(void* ctx, const char* text);                     // 86: 0 sent
    int (*server_chat_count)(void* ctx);                                      // 87
    int (*server_chat_line)(void* ctx, int index, PlinthLauncherCNetplayChatLine* out);  // 88
    int (*name_rejected)(void* ctx, const char* name);                        // 89
    int (*sign_in_offered)(void* ctx);                                        // 90
    int (*begin_sign_in)(void* ctx);                                          // 91: 0 started
    // 0 is both signed out and the value of a missing slot, so a provider without this query reads
    // as signed out.
    int (*sign_in_state)(void* ctx);  // 92: 0 out, 1 waiting, 2 signed in, 3 failed
    const char* (*signed_in_name)(void* ctx);                                 // 93
    const char* (*signed_in_handle)(void* ctx);                               // 94
    const char* (*sign_in_error)(void* ctx);                                  // 95
    void (*sign_out)(void* ctx);                                              // 96
    int (*set_account_name)(void* ctx, const char* name);                     // 97: non-zero refused
    // The const on both levels tells the provider to change neither the array nor the texts; count
    // gives the number of ids.
    int (*report_messages)(void* ctx, const char* const* message_ids, int count, const char* reason,
                           const char* note);                                 // 98: 0 sent
    // Takes the text plinth_moderation_blocked_ids builds: one string, empty when nobody is
    // blocked. It can reach 512 * 39 + 511 = 20479 characters, far more than any text field in the
    // records above holds.
    void (*set_blocked_ids)(void* ctx, const char* ids);                      // 99: joined by ';'
    void (*set_presence)(void* ctx, int presence);                            // 100: 1 LAN, 2 online
    int (*automatch_offered)(void* ctx);                                      // 101
    int (*queue_count)(void* ctx);                                            // 102
    int (*queue_at)(void* ctx, int index, PlinthLauncherCNetplayQueue* out);  // 103
    // Takes the queue's id text, not its index in queue_at. The empty text, not null, picks the
    // default queue.
    int (*join_queue)(void* ctx, const char* queue_id);  // 104: "" = default queue; 0 queued
    void (*leave_queue)(void* ctx);                                           // 105
    // The listed values start at 1, so a missing slot, read as 0, means idle.
    int (*automatch_state)(void* ctx);  // 106: 1 queued, 2 found, 3 accepted, other idle
    int (*queue_seconds)(void* ctx);                                          // 107
    int (*queue_waiting)(void* ctx);                                          // 108
    int (*match_offer)(void* ctx, PlinthLauncherCNetplayMatchOffer* out);     // 109
    void (*answer_match)(void* ctx, int accept);                              // 110
    const char* (*automatch_message)(void* ctx);                              // 111
    int (*connection_type_count)(void* ctx);                                  // 112
    // Gives two results: the text and, through id, the number that set_connection_type takes. An
    // id need not equal its index, and the text must be used before the next index is asked for.
    const char* (*connection_type_at)(void* ctx, int index, int* id);         // 113: null = skip
    int (*connection_type)(void* ctx);                                        // 114
    void (*set_connection_type)(void* ctx, int id);                           // 115
    int (*room_size_limit)(void* ctx, int lan);                               // 116
    int (*set_room_size)(void* ctx, int players);                             // 117
    // error is the caller's own buffer, so its text outlasts the next call, unlike the texts that
    // other slots return by pointer.
    int (*accept_launch_record)(void* ctx, const char* record, char* error, size_t error_size);  // 118
    void* unused_119;
    void* unused_120;
    int (*match_relay)(void* ctx, char* buf, size_t size);                    // 121: size 200
};

// Covers slots 0 to 121. A slot added at the end needs this raised with it, or the size assertion
// below fails.
constexpr int kNetplaySlotCount = 122;

// The layout a provider relies on: one pointer per slot, in slot order, and
// the record widths it fills.
#define NETPLAY_SLOT_AT(field, n) \
    static_assert(offsetof(PlinthLauncherCNetplayCallbacks, field) == (n) * sizeof(void*), #field)
// 122 slots make 976 bytes with 8-byte pointers and 488 with 4-byte ones.
static_assert(sizeof(PlinthLauncherCNetplayCallbacks) == kNetplaySlotCount * sizeof(void*));
// Not every slot is checked, only anchors along the table: a single insertion or removal shows at
// the next one, for example at lobby_at, which must sit at byte 80 with 8-byte pointers. Two
// unchecked slots that trade places still pass, so their order has to be kept by hand.
NETPLAY_SLOT_AT(provider_lobby_url, 1);
NETPLAY_SLOT_AT(pump, 5);
NETPLAY_SLOT_AT(lobby_at, 10);
NETPLAY_SLOT_AT(host_lobby, 13);
NETPLAY_SLOT_AT(move_member, 20);
NETPLAY_SLOT_AT(set_prestart_flag, 23);
NETPLAY_SLOT_AT(last_error_code, 30);
NETPLAY_SLOT_AT(room_max_players, 36);
NETPLAY_SLOT_AT(rollback_available, 39);
NETPLAY_SLOT_AT(is_connecting, 45);
NETPLAY_SLOT_AT(link_supported, 53);
NETPLAY_SLOT_AT(prestart_query, 59);
NETPLAY_SLOT_AT(request_seat, 64);
NETPLAY_SLOT_AT(first_spectator_slot, 76);
NETPLAY_SLOT_AT(lobby_chat_send, 80);
NETPLAY_SLOT_AT(server_chat_line, 88);
NETPLAY_SLOT_AT(set_blocked_ids, 99);
NETPLAY_SLOT_AT(set_presence, 100);
NETPLAY_SLOT_AT(automatch_message, 111);
NETPLAY_SLOT_AT(set_room_size, 117);
NETPLAY_SLOT_AT(accept_launch_record, 118);
NETPLAY_SLOT_AT(match_relay, 121);
#undef NETPLAY_SLOT_AT

// 40 + 160 puts players at 200; five integers bring country to 220, and its 4 bytes and three more
// integers end at 236.
static_assert(sizeof(PlinthLauncherCNetplayLobby) == 236);
static_assert(offsetof(PlinthLauncherCNetplayLobby, players) == 200);
static_assert(offsetof(PlinthLauncherCNetplayLobby, country) == 220);
static_assert(sizeof(PlinthLauncherCNetplayHostAddress) == 128);
// 64 + 40 + 4 + 64 = 172 bytes of text, then three integers: 184.
static_assert(sizeof(PlinthLauncherCNetplayOnlinePlayer) == 184);
static_assert(offsetof(PlinthLauncherCNetplayOnlinePlayer, in_lobby) == 172);
static_assert(sizeof(PlinthLauncherCNetplayQueue) == 292);
// 64 + 64 + 4 + 64 = 196 bytes of text, then two integers: 204.
static_assert(sizeof(PlinthLauncherCNetplayMatchOffer) == 204);
static_assert(offsetof(PlinthLauncherCNetplayMatchOffer, latency_ms) == 196);
// slot, name and account_id take 4 + 64 + 40 = 108 bytes; eleven integers from ready on bring
// country to 152, and its 4 bytes end at 156.
static_assert(sizeof(PlinthLauncherCNetplayMember) == 156);
static_assert(offsetof(PlinthLauncherCNetplayMember, ready) == 108);
static_assert(offsetof(PlinthLauncherCNetplayMember, country) == 152);
// 64 + 40 + 40 + 256 = 400 bytes of text, then three integers: 412.
static_assert(sizeof(PlinthLauncherCNetplayChatLine) == 412);
static_assert(offsetof(PlinthLauncherCNetplayChatLine, is_self) == 400);
