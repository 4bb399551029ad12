// Game: the one controller of the whole game. A single Game component lives on the scene's "Game"
// node for the whole process and owns (through the scene) every view and popup, every record the
// server sent, the round's state, the value registries, the audio sources and the delayed-action
// queue. Every screen, popup and flow is an operation of Game; its definitions are spread over one
// source per topic (core/game.cpp, core/game_request.cpp, core/game_login.cpp, ui/..., round/...).
// Components reach it through Game::TheGame or a reference handed to them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "game/core/build_settings.h"
#include "game/core/date_time.h"
#include "platform/social/social_sdk.h"
#include "protocol/records.h"

namespace engine {
struct AudioClip;
class AudioSource;
struct Sprite;
class Image;
class Texture;
class Resources;
class Text;
}  // namespace engine

namespace platform {
class Device;
class SocialSdk;
class Store;
class NotificationCenter;
struct StoreProduct;
class DeviceUtilities;
class Transport;
}  // namespace platform

namespace protocol::requests {
struct RequestInfo;
struct EndRoundReport;
}  // namespace protocol::requests

namespace game {

// Components of the other subsystems that Game keeps handles to.
class Animating;
class Card;
class Cell;
class FacebookScript;
class Gage;
class GoogleMobileAdsScript;
class IAPManager;
class LabeledImage;
class Number;
class Paging;
class Player;
class TopBar;

// The chips the daily bonus popup shows for a level and the completed puzzle tiers' rewards.
struct DailyBonusAmounts {
  int32_t base = 0, bonus = 0, total = 0, video = 0;
  static DailyBonusAmounts Of(int32_t level, const std::vector<protocol::PuzzleRewardData>& rewards);
};

// A video button's rewarded video: LoadAd when the button is built; ShowAd's callback gets true only
// when the reward was earned (false: not shown). Until the ad network lands it is a stand-in whose
// outcome the two flags below decide.
class RewardedAdsScript : public engine::Component {
 public:
  void LoadAd();
  bool IsLoaded() const;
  void ShowAd(std::function<void(bool)> callback);
  const char* TypeName() const override { return "RewardedAdsScript"; }
  static inline bool standInFill = true, standInCompleted = true;

 private:
  bool _loaded = false;
};

// What the app hands the controller: the build settings and the services it sends through. The
// app keeps ownership of the services; they outlive the Game component.
struct GameServices {
  BuildSettings settings;
  platform::Transport* transport = nullptr;               // every request of the game goes through it
  platform::Device* device = nullptr;                     // identity, screen, links, clipboard
  platform::SocialSdk* social = nullptr;                  // the social network (none: no social features)
  platform::Store* store = nullptr;                       // the phone's store; none: nothing can be bought
  platform::NotificationCenter* notifications = nullptr;  // local notifications (none: not scheduled)
  platform::DeviceUtilities* utilities = nullptr;         // notification settings, in-app review
};

// A push message: its notification part (title, body), when it has one, and its data entries.
struct PushMessage {
  bool has_notification = false;
  std::string title, body;
  std::map<std::string, std::string> data;
};

// Design-unit screen metrics for a screen of `width` x `height` pixels whose safe area is
// (x, y, w, h) pixels, x and y from the lower-left corner.
struct SafeAreaMetrics {
  float k = 1;  // design units per pixel
  float W_WIDTH = 1136, W_HEIGHT = 640, S_WIDTH = 1136, S_HEIGHT = 640;
  engine::Vec2 W_POSITION{0, 0};

  static SafeAreaMetrics Compute(float width, float height, engine::Rect safe_area);
};

class Game : public engine::Component {
 public:
  // --- Constants ---
  static inline const std::string PROJECT_NAME = "CORVELLA";
  static inline const std::string PROJECT_ID = "corvella";
  static inline const std::string PROJECT_VERSION = "1.1.1";
  static inline const std::string PROJECT_BUILD = "0";
  static inline const std::string VENDOR_ID = "quenvale";
  static inline const std::string APP_ID = "com.quenvale.corvella";
  static inline const std::string PLATFORM = "android";
  static inline const std::string STORE = "google";
  static inline const std::string PREFIX = "com.quenvale.corvella.iap.";
  static inline const std::string COMMON_FONT = "Fonts/SecularOne-Regular";
  static inline const std::string NUMBER_FONT = "Fonts/Montserrat-Bold";
  static inline const std::string BUTTON_FONT = "Fonts/Asap-Bold";
  static inline const std::string BINGO_FONT = "Fonts/PaytoneOne-Regular";
  static constexpr int32_t BOARD_X = 5;
  static constexpr int32_t BOARD_Y = 5;
  static constexpr float CELL_X = 80.0f;
  static constexpr float CELL_Y = 75.0f;
  static constexpr int32_t POWERUP_STEPS = 3;
  static constexpr float POWERUP_COOLTIME = 7.0f;
  static constexpr int32_t FREECHIP_REWARD = 3;
  static constexpr float inchToCm = 2.54f;
  // The safe area always holds the 1136 x 640 design frame; wider areas scale by height.
  static constexpr float DESIGN_ASPECT = 1.775f;

  // Build settings (SERVER_URL, CROSS_URL, REVIEW_URL and the rest), filled by the app.
  const BuildSettings& Settings() const { return _services.settings; }
  const std::string& SERVER_URL() const { return _services.settings.server_url; }
  const std::string& CROSS_URL() const { return _services.settings.cross_url; }
  const std::string& REVIEW_URL() const { return _services.settings.review_url; }

  enum class MODE : int32_t { Normal = 0, Special = 1 };
  enum class POWERUP : int32_t {
    CHIP_CELL = 0,
    COIN_CELL = 1,
    CHEST_CELL = 2,
    EXP_CELL = 3,
    SINGLE_DAUB = 4,
    DOUBLE_DAUB = 5,
    TRIPLE_DAUB = 6,
    DOUBLE_EXP = 7,
    DOUBLE_PAYOUT = 8,
    INSTANT_BINGO = 9,
  };

  // A delayed action: runs once when `timer` seconds of frame time have passed (counted only
  // while the lobby is open). A job queued for a popup or a view names it as its owner and is
  // dropped, never run, once the owner is destroyed (or queued for destruction).
  struct Job {
    float timer;
    std::function<void()> action;
    engine::Ref<engine::Node> owner;
    bool owned = false;
    Job(float t, std::function<void()> a) : timer(t), action(std::move(a)) {}
    Job(float t, std::function<void()> a, engine::Node& o)
        : timer(t), action(std::move(a)), owner(o), owned(true) {}
    bool OwnerGone() const { return owned && (!owner || owner->IsDestroying()); }
  };

  // A label registered with the value it shows (a theme index or a power-up index).
  struct TaggedText {
    engine::Ref<engine::Text> obj;
    int32_t tag;
    TaggedText(engine::Ref<engine::Text> a, int32_t b) : obj(std::move(a)), tag(b) {}
  };

  using Clip = std::shared_ptr<const engine::AudioClip>;

  // Request layer types: the parameters in the order added; the callback gets (result, message).
  using RequestData = std::vector<std::pair<std::string, std::string>>;
  using RequestCallback = std::function<void(int32_t result, const std::string& message)>;

  // --- Static fields ---
  static inline engine::Ref<Game> TheGame;
  static inline bool isPlaying = false;
  static bool IsPlaying() { return isPlaying; }
  // All sprite lookups by name go through the resources' atlas table (set at creation).
  static inline engine::Resources* _spriteAtlas = nullptr;
  // Column colours of B, I, N, G, O, indexed by (number - 1) / 15.
  static const std::array<engine::Color, 5> COLOR;

  explicit Game(GameServices services);
  ~Game() override;

  // --- Engine hooks: creation, first run, each frame, pause and resume ---
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnApplicationPause(bool paused) override;
  const char* TypeName() const override { return "Game"; }

  // --- Controller and lobby-level transitions (core/game.cpp, core/game_views.cpp) ---
  void SetDragThreshold();
  void OpenIntro();
  void StartLoading(const std::string& message);
  void EndLoading();
  void OpenGame();
  void GoBackToMain(int32_t theme_index);
  void Restart(bool reset_local_data);
  void NetworkError(int32_t error_code, const std::string& message);
  void ResetLocalData();
  // The top bar onto `view` (none: off every view), when the lobby has built it.
  void SetTopBarView(engine::Ref<engine::Node> view, bool profileEnabled);
  // Shows the lobby's quest badge with _questNews when positive, hides it otherwise.
  void UpdateQuestBadge();
  // Reads isSound, isBGM, isCaller, isNotification, isReview, isTokenSent and _theme from the store.
  void ReadLocalSettings();

  // --- Request layer (core/game_request.cpp) ---
  // A routine to start at once on the Game node: sends SERVER_URL + method (+ "?" + escaped data),
  // distributes a successful answer and then calls `callback`; failures go to NetworkError.
  engine::Routine HttpRequest(std::string method, RequestData data, RequestCallback callback);
  // Sends a request of the request table: starts HttpRequest on the Game node with "info" (and
  // "receipt" where the table has one), then shows the table's waiting text, if any. Returns false,
  // sending nothing, when the cipher fails (logged; the request's screen stays as it was).
  bool SendRequest(const protocol::requests::RequestInfo& request, RequestCallback callback);
  // "info" value of a request: the fields joined with "::" encrypted with the request cipher.
  std::optional<std::string> MakeInfo(const std::string& joined_fields) const;
  std::string BuildRequestUrl(const std::string& method, const RequestData& data) const;
  // Applies every record of a successful answer to Game and Statics, in the fixed order.
  void DistributePacket(protocol::Packet& packet);
  static std::string RemoveUnderscores(const std::string& text);
  // Puzzle board of a theme: board_size^2 flags, flag k-1 set for each listed piece k; no board for
  // a side outside 1 to MAX_PUZZLE_SIDE (real boards are 3 to 7 wide; an answer may claim 50000).
  static constexpr int32_t MAX_PUZZLE_SIDE = 16;
  static int32_t PuzzleSide(int32_t board_size);  // board_size, or 0 when it is outside that range
  static std::vector<int32_t> GetPuzzle(const std::string& collected_piece, int32_t board_size);
  // The four card-unlock levels of a theme's "unlock_level" text (missing entries 0).
  static std::vector<int32_t> GetUnlockLevel(const std::string& levels);

  // --- Login and version check (core/game_login.cpp) ---
  // Sends the server check. Until it is answered, a "Connection Error" alert's CONTINUE sends it
  // again, so that a player who starts offline gets the login buttons once the server is reached.
  void SendServerCheck();
  void CheckServerCallback(int32_t result, const std::string& message);
  static int32_t CompareVersion(const std::string& a, const std::string& b);
  void ShowLoginButtons();
  void Login(const std::string& access_token, const std::string& token_user_id);
  void Login(const std::string& auth_id, const std::string& token, const std::string& auty_type,
             const std::string& user_id);
  void LoginCallback(int32_t result, const std::string& message);
  std::string Language() const;
  // The device's language name ("ChineseTraditional") to the code the server knows ("tw").
  static std::string LanguageCode(const std::string& system_language);
  // The operating system's name: its description up to the first "(".
  static std::string OperatingSystemName(const std::string& description);

  // --- Sounds (core/game_sound.cpp) ---
  // Nothing when sound is off; with a delay the clip becomes audioSource's clip (volume not
  // applied), otherwise a one-shot at `volume` over whatever plays.
  void PlaySound(const std::shared_ptr<const engine::AudioClip>& clip, float volume, float delay);
  // The lobby's music on bgmSource, looping at half volume; it sounds only when isBGM.
  void PlayBackgroundMusic();
  // A routine: PlaySound(clip, volume, 0) after `delay` seconds.
  engine::Routine PlaySoundDelayed(Clip clip, float volume, float delay);
  // A ball call on callingSource, cutting off the previous one; only with the caller voice on.
  void PlayCalling(const Clip& clip);
  // The spoken "bingo" (caller voice on, whatever the sound setting) or the bingo sound, then the
  // bingo sound again 1 s later.
  void PlayBingoCall();

  // --- Round flow (round/game_round.cpp) ---
  // A normal room's card button: `card` cards at the room's cost each (the shop when short).
  void OnCard(int32_t card);
  // A special room's PLAY: _card cards at _bet chips each (the shop when short).
  void OnPlay();
  // The answer of "/play/startRound": a round with a configuration deals and counts down.
  void StartRound(int32_t result, const std::string& message);
  void SetCards();
  engine::Routine Countdown(int32_t round);
  engine::Routine Ready(int32_t round);
  engine::Routine Wait(float delay);
  void CallBall();
  // Not forced: the round-over sign, then the results. Forced (the player left, the round was
  // lost): the round is given up unreported and the room shows again.
  void StopRound(bool forced, const std::string& text);
  engine::Routine RoundOver(std::string sign_text);
  void GoBackToTheme();
  // The top bar's chip counter shows `chips` (the account's chips stay as the server sent them).
  void ShowChips(int64_t chips);

  // --- Round screen (round/game_screen.cpp) ---
  // Builds "GameView" once per login, hidden; every round reuses it.
  void InitGameView();
  // Lights number n (1 to 75) on the number board; other numbers do nothing.
  void DaubBoard(int32_t n);
  // Every number of the board back to its uncalled look.
  void ResetNumberBoard();
  // Slides the side boards: the winners board in when `reset`, otherwise the next board in turn.
  void ChangeBoard(bool reset);
  engine::Vec2 BoardShownPosition() const;
  engine::Vec2 BoardHiddenPosition() const;
  // Label colour of a number not called yet.
  static inline const engine::Color NUMBER_UNCALLED{0.54f, 0.43f, 0.64f};

  // --- Opponents and the winners board (round/game_players.cpp) ---
  // Seats the round's opponents, sets the table's bingos (Statics::RoundData) and the state board,
  // and clears the winners board to its three empty places.
  void SetPlayers();
  // Queues a bingo for the winners board: 0 the player's (ahead of waiting opponents; posted at once
  // when the table has none left), an opponent's index + 1 at the end.
  void OnPlayerBingo(int32_t playerId);
  // Starts the round's queue routine on the Game node: it posts one queued bingo, waits 0.5 to 1.5 s,
  // and ends when the round stops or the next round starts its own.
  void UpdatePlayerBoard();
  engine::Routine DrainPlayerBoard(int32_t round);
  // Posts the first queued bingo on the winners board.
  void AddPlayerBoard();
  static std::string ToOrdinalString(int32_t num);  // 1 -> "1st", 11 -> "11th", 0 -> "0"
  // An index drawn with the probability of its weight among the non-negative ones; -1 when they
  // sum to nothing.
  static int32_t SelectRandom(const std::vector<int32_t>& df);

  // --- Power-ups (round/game_powerups.cpp) ---
  // A tapped daub of the player: one more step of the gauge while it charges; a full gauge offers.
  void FillPowerupGage();
  engine::Routine EnablePowerup();
  // The offered button: a power-up drawn from the holdings, or the shop when nothing is held.
  void OfferPowerup();
  void OnPowerup(POWERUP powerup, engine::Ref<engine::Node> button);
  engine::Routine CoolingPowerup();
  // After a purchase: re-draws the offer only when it is the shop shortcut (nothing held), never
  // over an offered power-up or during the cool-down.
  void PowerupsBought();
  // Every live holdings display (total and per kind) from _userData.powerups.
  void UpdatePowerupTexts();
  // "powerup_" and the kind's name in lower case; empty outside 0 to 9.
  static std::string PowerupSpriteName(int32_t powerup);

  // --- Puzzle collection (progression/puzzle.cpp) ---
  // The puzzle popup of theme `theme_index` (the current theme) on `view`; `callback` runs when it
  // closes (close button or CONTINUE).
  void ShowPuzzle(engine::Ref<engine::Node> view, int32_t theme_index, std::function<void()> callback);
  // Redraws the current theme's board under `parent` and refreshes the puzzle displays.
  void UpdatePuzzle(engine::Ref<engine::Node> parent);
  // Every registered puzzle display of the theme (tier, pieces, cells, lobby gauge).
  void UpdatePuzzleTexts(int32_t theme_index);
  void UpdatePuzzleReward();
  void AddPieces(int32_t theme_index, engine::Ref<engine::Node> button,
                 engine::Ref<engine::Node> continue_button);
  // The placement's answer; `continue_button` is the one remembered when the last piece went,
  // `popup_continue` the popup's own (shown too when no cell can take the pieces left).
  void ResultAddPieces(int32_t result, engine::Ref<engine::Node> continue_button,
                       engine::Ref<engine::Node> popup_continue);
  // Puts back the board from before a placement whose answer failed or was refused.
  void RestorePuzzle();
  // The completion popup's CONTINUE: the new tier's board, its rewards and the balances.
  void OnPuzzleTierContinue(int32_t theme_index);
  // Whether the theme holds pieces and its board has a cell to take one (the results chain stops
  // reopening the puzzle otherwise).
  bool CanPlacePieces(int32_t theme_index);
  // The edge code (top, right, bottom, left) of cell i of an n x n board.
  static std::string PieceCode(int32_t i, int32_t n);
  void AddCollection(float delay);
  // The gallery of a special theme.
  void ShowCollection(engine::Ref<engine::Node> view, std::function<void()> callback);

  // --- Rules and winning patterns (round/game_rules.cpp) ---
  // The rooms' information popups over `view`; the patterns popup cycles the thirteen patterns on
  // its miniature card, one a second, until it closes.
  void ShowRules(engine::Ref<engine::Node> view);
  void ShowPatterns(engine::Ref<engine::Node> view);
  engine::Routine RunPatterns(engine::Ref<engine::Node> card, int32_t index);

  // --- Store purchasing and the shop (shop/game_purchase.cpp, shop/game_shop.cpp) ---
  // Hands the store's product ids to the IAPManager with ResultPurchase as the default callback.
  void InitializePurchasing(const std::vector<std::string>& product_ids);
  // The shop over `view` on tab `mode` (1 chips, 2 coins, 3 power-ups, 4 keys).
  void ShowShop(engine::Ref<engine::Node> view, int32_t mode);
  void RefreshShopItems(engine::Ref<engine::Node> view, engine::Ref<engine::Node> box,
                        std::vector<engine::Ref<engine::Node>> tabs, engine::Ref<engine::Text> title,
                        int32_t mode);
  // Buys a power-up or key pack with coins.
  void ShopItems(engine::Ref<engine::Node> view, const protocol::ProductData& product);
  // Starts a store purchase of a chip or coin pack or an event offer (its full store id).
  void PurchaseStoreProduct(const std::string& store_product_id);
  // The store's outcome: 0 with "product||time||transaction||receipt", PURCHASE_DEFERRED while it
  // waits for approval, 404 with a message otherwise.
  void ResultPurchase(int32_t code, const std::string& message);
  void UpdatePurchase(int32_t result, const std::string& product_id, int32_t type);
  // The sandbox store's purchase sheet over the current view: `answer(true)` for BUY, false otherwise.
  void ShowStoreSheet(const platform::StoreProduct& product, std::function<void(bool buy)> answer);
  // The chips tab's WATCH VIDEO button.
  void WatchFreeChipVideo(engine::Ref<engine::Node> view, engine::Ref<RewardedAdsScript> ad);
  static constexpr int32_t PURCHASE_DEFERRED = 202;
  // The chips the counters show: the account's, less the stake of a running round that the start
  // answer did not take (a special room's start takes one chip a card, a normal room's all of it).
  int64_t ChipsShown() const;

  // --- Waiting for their subsystems (core/game_standins.cpp): the least that lets start-up and
  //     login run; each is replaced where its subsystem lands. ---
  engine::Routine RequestBannerInfo(bool show);
  void InitAds();
  // The intro's Facebook button: the bridge's login, its token into Login(token).
  void FBLogin();

  // --- Social: sign-in sheet, gift screen, gifts (social/) ---
  // The gift screen's selection of recipients (indices into _friendData, in selection order) and
  // the friends' toggle objects in _friendData order.
  struct GiftSelection {
    std::vector<int32_t> friend_list;
    std::vector<engine::Ref<engine::Node>> friend_object;
  };
  // The sandbox SDK's sign-in sheet over the game: one button per account, and Cancel.
  void ShowSignInSheet(const std::vector<platform::SocialAccount>& accounts,
                       platform::SocialSdk::PickDone done);
  void AddFriend(GiftSelection& selection, int32_t friend_index, bool is_on);
  void SendRequest(const std::shared_ptr<GiftSelection>& selection);
  void SendGift(const std::vector<std::string>& tos, const std::shared_ptr<GiftSelection>& selection);
  void UpdateFriendList(const std::vector<std::string>& tos, const std::shared_ptr<GiftSelection>& selection);
  // The cover of a friend served today, counting down to the next 00:00 UTC.
  void AddGiftCoolDown(const std::shared_ptr<GiftSelection>& selection, int32_t friend_index);
  void OpenGift();
  void ShowGift(int32_t result, const std::string& message);
  // A picture of a social id into `image`, round: from the picture cache when there, else from
  // `bridge` (then kept in the cache). Ids that are not plain digit ids are never asked for.
  void LoadProfilePicture(engine::Ref<FacebookScript> bridge, const std::string& facebook_id,
                          engine::Ref<engine::Image> image, bool cache);
  // Screens the lobby and the rooms lead to (each a small alert until its screen is built).
  void ShowProfile(engine::Ref<engine::Node> view);
  void ShowSocial(engine::Ref<engine::Node> view);

  // --- Round results and settlement (progression/round_results.cpp) ---
  // The results popup on the round screen; called once per round when the round-over sign has shown.
  void ShowResults();
  // Opens the earned chests one by one (one key each) on the results popup, then offers CONTINUE.
  engine::Routine OpenChest(engine::Ref<LabeledImage> chest, engine::Ref<engine::Node> buttons,
                            engine::Ref<Number> text_exp, engine::Ref<Number> text_coin,
                            engine::Ref<Number> text_chip, engine::Ref<Number> text_key,
                            engine::Ref<Number> text_piece);
  // Settles the round ("/play/endRound"), or goes on with the follow-up popups once it is settled.
  // A retry resends the report built by the first attempt.
  void SendResults();
  void UpdateResults(int32_t result, const std::string& message);
  // A settlement that got no answer: RETRY (the same report) or BACK to the room.
  void SettlementFailed();
  // The next follow-up popup (puzzle, level-up) or, when none is due, the room after 1 s.
  void CheckMoreResultPopups();
  // Every registered display (chips, coins, keys, power-ups, puzzles, level) from the account.
  void RefreshDisplays();
  // Coins and chips the bingos of `ranks` pay: 5, 3, 1.5 and then 1 times the coin payout by rank.
  static std::pair<int64_t, int64_t> BingoPayout(const std::vector<int32_t>& ranks, int32_t payout_coin,
                                                 int32_t payout_chip);
  // The one icon and amount a reward shows: its first positive amount; ("", 0) when none.
  static std::pair<std::string, int32_t> GetRewardImageQuantity(const protocol::RewardData& reward);

  // --- Level-up, new themes and card unlocks (progression/level_up.cpp) ---
  void ShowLevelUp();
  engine::Routine ShowStarBlink(float delay, engine::Ref<engine::Node> parent, engine::Vec2 position);
  void ShowNewTheme(int32_t newtheme_index, int32_t unlocktheme_index, std::vector<int32_t> cards);
  void ShowUnlockCard(int32_t theme_index, std::vector<int32_t> cards);
  void OnCardUnlock(engine::Ref<engine::Node> unlockObject, engine::Ref<engine::Node> cardObject,
                    int32_t card);
  void ResultUnlockCard(int32_t result, int32_t card, engine::Ref<engine::Node> unlockObject,
                        engine::Ref<engine::Node> cardObject);
  // What reaching `level` from `old_level` opens: the first theme after `current` whose open level
  // was passed (0: none) and the first theme with card counts opened on the way, with those counts.
  struct LevelOpenings {
    int32_t newtheme_index = 0;
    int32_t unlocktheme_index = 0;
    std::vector<int32_t> cards;
  };
  static LevelOpenings FindLevelOpenings(const std::vector<protocol::ThemeData>& themes, int32_t current,
                                         int32_t old_level, int32_t level);

  // --- Notifications and the push token (core/game_notifications.cpp) ---
  // The come-back reminders 201 to 230 and the greetings, while notifications are on.
  void SendNotifications();
  // Nothing when notifications are off or the delay is not positive (an earlier one stays).
  void SendNotification(int32_t id, int64_t delaySecond, const std::string& title,
                        const std::string& message);
  // "xxxx-MM-DD" repeats yearly (a time already past rolls to next year); a fixed date past is skipped.
  void SendNotification(int32_t id, const std::string& fireDate, const std::string& title,
                        const std::string& message);
  void RegisterNotificationChannel();
  engine::Routine RequestNotificationPermission();
  // Every id the game schedules under (1, 2, the reminders, the greetings).
  static std::vector<int32_t> NotificationIds();
  // Due notifications shown (every frame).
  void DeliverNotifications();
  // The player's switch: off cancels every scheduled reminder, on schedules them again; either way
  // the token goes to the server again with the new flag.
  void SetNotificationSwitch(bool on);
  void OnTokenReceived(const std::string& token);
  // "/user/setToken" with the device id, the token and the flag; isTokenSent only on result > 0.
  void SendTokenToServer();
  void OnMessageReceived(const PushMessage& message);

  // --- Settings and account (services/game_settings.cpp) ---
  // The OPTIONS popup over `view`: the switches (stored at every change), the user id and version,
  // feedback, the policy pages and, when the consent asks for it, the privacy options.
  void ShowSetting(engine::Ref<engine::Node> view);
  // The account deletion popup under `parent`: deletes only once the part of the user code from
  // position 7 on is typed, then restarts with the local data reset.
  void ShowDeleteConfirmation(engine::Ref<engine::Node> parent);
  // Button sound and the game's store page.
  void OnReview();

  // --- Daily bonus and free chips (progression/daily_bonus.cpp) ---
  // The popup on `view`, scaling in after `delay` seconds; nothing unless a bonus is waiting.
  void ShowDailyBonus(engine::Ref<engine::Node> view, float delay);
  void CollectDailyBonus(int32_t adWatched);
  // The collection's answer: only a credited one (result > 0) closes the popup and animates.
  void ResetDailyBonus(int32_t result, const std::string& message);
  void CollectFreeChip(int32_t chips);
  // `count` chip icons fly from `from` (world) to the top bar's chip icon, 0.2 s apart.
  void FlyChips(engine::Vec2 from, int32_t count);

  // --- Quests (progression/quests.cpp) ---
  void CheckQuest(engine::Ref<engine::Node> view);
  void ShowQuest(engine::Ref<engine::Node> view);
  void RefreshQuestList(engine::Ref<engine::Node> panel, engine::Ref<engine::Node> mask);
  void OnClaimQuest(engine::Ref<engine::Node> panel, engine::Ref<engine::Node> mask, int32_t index);
  void ClaimQuestReward(engine::Ref<engine::Node> claimBg, engine::Ref<engine::Node> panel,
                        engine::Ref<engine::Node> mask, int32_t index, int32_t multiplier);
  // The claim's answer, with the number of reward records held before it was sent: only a record
  // this answer added is shown.
  void ResultClaimQuest(int32_t result, engine::Ref<engine::Node> claimBg, engine::Ref<engine::Node> panel,
                        engine::Ref<engine::Node> mask, size_t rewardsBefore);

  // --- Events and news (services/game_events.cpp) ---
  // "/user/getEvent"; an event that came with the answer shows with its picture and offers.
  void CheckEvent();
  // The event taken when its answer arrived: the picture and one offer button per complete entry.
  void ShowEvent(std::shared_ptr<engine::Texture> texture, const protocol::EventData& event);
  // "/user/getNews"; news that came with the answer shows with its picture and button.
  void CheckNews();
  void ShowNews(std::shared_ptr<engine::Texture> texture, const protocol::NewsData& news);
  // Downloads a picture, writes it to the cache folder (PNG or JPEG by the address's end) and hands
  // its texture to `callback`; a failure hides the loading overlay and calls nothing.
  engine::Routine GetImage(std::string url, std::function<void(std::shared_ptr<engine::Texture>)> callback);
  // The cache file of an address: a hash of the whole address, ".png" when it ends in "png" (any
  // case), else ".jpg".
  static std::string ImageCacheName(const std::string& url);

  // --- Device utilities (services/game_utilities.cpp) ---
  // The mail client with a prefilled message (subject and body escaped, spaces as "%20").
  void SendEmail(const std::string& toEmail, const std::string& emailSubject, const std::string& emailBody);
  static std::string MailtoUrl(const std::string& toEmail, const std::string& emailSubject,
                               const std::string& emailBody);
  // The app's notification settings: a small sheet that can change the permission.
  void OpenNotificationSettings();
  // Whether the system lets the game notify (no notification center: nothing to ask for).
  bool NotificationsPermitted() const;
  // Whether the in-app review was asked for on this installation ("isReviewRequested1.1.1").
  bool IsAlreadyReview();
  void SetAlreadyReview(bool value);
  // Asks for the in-app review once per installation; otherwise, or when it fails, `fallback`.
  void OpenStoreReview(std::function<void()> fallback);
  // Marks the review as asked for; shows nothing.
  void RequestAppStoreReview();
  platform::DeviceUtilities& Utilities();

  // --- Lobby (progression/main_lobby.cpp) ---
  // Builds the lobby, replacing an existing one.
  void InitMainView();
  // Rebuilds every theme tile and shows page theme_index + 1.
  void UpdateThemeList(int32_t theme_index);
  void MoveThemeList(int32_t theme_index);
  // Re-evaluates each tile's lock against the account's level and the catalogue, rebuilding the
  // tiles on the page shown when one changed. Called whenever the level may have changed (a
  // settlement can gain several levels at once).
  void UpdateThemeLocks();

  // --- Keyboard (core/game_keys.cpp) ---
  // The back key (Escape, the phone's back button): closes the topmost popup as its close button
  // would, else leaves a room for the lobby, else asks whether to leave the round.
  void OnBackKey();

  // --- Theme room (round/theme_room.cpp) ---
  // The room of a theme by its kind: a special theme always gets the special room.
  void OpenTheme(int32_t theme_index);
  void OpenSpecialTheme(int32_t theme_index);
  // A normal room's warning before a round with 3 power-ups or fewer; `callback(true)` for BUY NOW.
  void ShowPowerupShortage(std::function<void(bool)> callback);
  // What a special room pays per card and bet for 1, 2, 3 and 4 bingos (shown, paid by the server).
  static constexpr std::array<int32_t, 4> BET_RATES{1, 2, 3, 10};

  // --- UI toolkit (game/ui) ---
  // The standard alert and confirmation popups (ui/game_dialogs.cpp).
  void ShowAlert(engine::Ref<engine::Node> parent, const std::string& title, const std::string& body,
                 const std::string& ok, std::function<void()> callback, bool caution, bool close);
  void ShowConfirm(engine::Ref<engine::Node> view, const std::string& title, const std::string& body,
                   const std::string& ok, const std::string& cancel, std::function<void(bool)> callback);
  // Widget factory (ui/game_widgets.cpp). An element comes back without a parent (a root of the
  // scene): the caller attaches it and places it by its local position. Sizes of (0, 0) take the
  // sprite's native size; `type` is the image draw type (0 simple, 1 sliced, 2 tiled, 3 filled);
  // `anchor` the text alignment 0-8. The static ones build in TheGame's scene.
  engine::Node& CreateView(const std::string& name, int32_t layer);
  // The atlas sprite `name`; none without an atlas or for an empty name.
  static std::shared_ptr<const engine::Sprite> GetSprite(const std::string& name);
  static engine::Node& CreateLabel(const std::string& font, const std::string& label, int32_t font_size,
                                   engine::Color color, engine::Vec2 label_size, int32_t anchor,
                                   float line_space);
  static engine::Node& CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                                   int32_t font_size, engine::Color color, engine::Vec2 label_size,
                                   int32_t anchor, float line_space);
  static engine::Node& CreateButton(const std::string& name, const std::string& file,
                                    engine::Vec2 button_size, std::function<void()> action, int32_t type);
  static engine::Node& CreateButton(const std::string& name, const std::string& file,
                                    engine::Vec2 button_size, engine::Color color,
                                    std::function<void()> action, int32_t type);
  static engine::Node& CreateSpriteButton(const std::string& name, const std::string& sprite,
                                          engine::Vec2 button_size, std::function<void()> action,
                                          int32_t type);
  static engine::Node& CreateSpriteButton(const std::string& name, const std::string& sprite,
                                          engine::Vec2 button_size, engine::Color color,
                                          std::function<void()> action, int32_t type);
  static engine::Node& CreateImage(const std::string& name, const std::string& file, engine::Vec2 image_size,
                                   int32_t type);
  static engine::Node& CreateImage(const std::string& name, const std::string& file, engine::Vec2 image_size,
                                   engine::Color color, int32_t type);
  static engine::Node& CreateSpriteImage(const std::string& name,
                                         std::shared_ptr<const engine::Sprite> sprite,
                                         engine::Vec2 image_size, int32_t type);
  static engine::Node& CreateSpriteImage(const std::string& name,
                                         std::shared_ptr<const engine::Sprite> sprite,
                                         engine::Vec2 image_size, engine::Color color, int32_t type);
  static engine::Node& CreateSpriteImage(const std::string& name, const std::string& sprite,
                                         engine::Vec2 image_size, int32_t type);
  static engine::Node& CreateSpriteImage(const std::string& name, const std::string& sprite,
                                         engine::Vec2 image_size, engine::Color color, int32_t type);
  // Pins the element's anchors and pivot to the point (x, y) of its parent (0 left/bottom, 1
  // right/top) and sets its anchored position.
  static void AnchorPivotPosition(engine::Node& rectTransform, float x, float y,
                                  engine::Vec2 anchoredPosition);
  // --- end UI toolkit ---

  // ===== Fields (public: every subsystem's topic file reads and writes them) =====

  // Screen metrics in design units.
  float W_WIDTH = 1136, W_HEIGHT = 640, S_WIDTH = 1136, S_HEIGHT = 640;
  engine::Vec2 W_POSITION{0, 0};
  float safeAreaScale = 1;  // k: design units per screen pixel

  // Round state.
  int32_t _bet = 0, _card = 0, _theme = 0, _powerup_gage = 0, _powerup_status = 0;
  bool _powerup_shop_offer = false;  // the offered button is the shop shortcut (nothing held)
  std::vector<int32_t> _balls_pool, _balls_extra, _balls_more;
  std::vector<std::shared_ptr<Player>> _players;  // the opponents, plain objects owned here
  std::vector<int32_t> _playersQueueCalledBingo;
  int32_t _playerBoardRound = 0;  // the queue routine serving the current round
  std::vector<engine::Ref<Card>> _cards;
  bool isRoundOver = false;
  // Taken by each round start and each forced stop; a round's routines end once it moves on.
  int32_t _roundSerial = 0;

  // Timers (seconds) and the pause time.
  float timer_played = 0, timer = 0, timer_until = 0, timer_paused = 0;
  UtcTime time_paused{};

  // Flags.
  bool isLoaded = false, isPurchasing = false, isDailyBonus = false, isBanner = false;
  // Settings from the local store.
  bool isSound = true, isBGM = true, isCaller = true, isNotification = true, isTokenSent = false,
       isReview = false;

  // Account and catalogue from the server. Statics::ThemeData shares _themeData.
  std::optional<protocol::UserData> _userData;
  std::shared_ptr<std::vector<protocol::ThemeData>> _themeData;
  std::vector<protocol::ProductData> _productData;
  std::map<int32_t, protocol::PuzzleData> _puzzleData;
  std::vector<protocol::PuzzleRewardData> _puzzleRewardData;
  std::map<int32_t, std::vector<int32_t>> _userCardUnlockData;
  std::vector<protocol::InboxData> _inboxData;
  std::vector<protocol::FriendData> _friendData;
  std::vector<protocol::UserQuestData> _questData;
  std::optional<protocol::EventData> _eventData;
  std::optional<protocol::NewsData> _newsData;
  std::optional<protocol::VersionData> _versionData;
  std::vector<protocol::RewardData> _rewardData;
  int32_t _questNews = 0;

  // Time stamps.
  UtcTime dailyQuest_time{}, dailyBonus_time{};
  int64_t ticks = 0;  // UTC 100 ns ticks when the lobby opened

  // Login.
  std::vector<std::string> _auths;
  std::string _token;
  bool _serverCheckUnanswered = false;

  // Views and popups kept across calls.
  engine::Ref<engine::Node> introView, loadingView, mainView, themeView, gameView, currentView;
  engine::Ref<engine::Node> popupShop, popupGifting, popupDailyBonus, eventButton, bonusButton;

  // Widgets of the round screen and the lobby.
  engine::Ref<engine::Node> gameBackgroundImage;
  std::vector<engine::Ref<engine::Node>> balls, cards;
  std::vector<engine::Ref<LabeledImage>> numbers_board;
  std::vector<std::vector<engine::Ref<Cell>>> cells;
  engine::Ref<engine::Text> bingoLeft, totalPlayers, totalCards, inboxCount;
  engine::Ref<engine::Node> ballStand, playerPanel, powerupGage, boost_board, card_panel;
  std::vector<engine::Ref<Animating>> boardAnimatings;
  std::vector<engine::Ref<engine::Image>> pieces;
  // The open puzzle popup's board group, and the theme's board from before a placement in flight.
  engine::Ref<engine::Node> puzzleBoard;
  struct PuzzleBefore {
    int32_t theme;
    protocol::Text collected_piece;
    std::vector<int32_t> puzzle;
    int32_t piece;
  };
  std::optional<PuzzleBefore> _puzzleBefore;
  engine::Ref<Paging> themePaging;
  engine::Ref<LabeledImage> questNews;
  engine::Ref<TopBar> _topBar;
  // Whether each theme was open when the lobby tiles were last built (by theme index).
  std::vector<bool> _themeTilesOpen;
  engine::Ref<Number> result_coin, result_chip, result_key, result_exp, result_piece;

  // Registries of live value displays: whoever changes a value updates every live entry and drops
  // entries whose widget is gone.
  std::vector<engine::Ref<Number>> texts_chip, texts_coin, texts_powerup_count;
  std::vector<engine::Ref<engine::Text>> texts_key, texts_exp, texts_level;
  std::vector<engine::Ref<Gage>> gages_level;
  std::vector<TaggedText> texts_tier, texts_puzzle_sum, texts_puzzle_cap, texts_puzzle, texts_piece,
      texts_powerups;
  std::map<int32_t, engine::Ref<Gage>> gages_puzzle;

  // Audio sources and clips (clips resolved by name at creation).
  engine::Ref<engine::AudioSource> audioSource, callingSource, bgmSource;
  Clip buttonSound, closeSound, daubSound, tickSound, boardChangeSound, bellSound, chipDropSound,
      coinDropSound, clapSound, creditSound, giftSound, puzzleAddSound, rewardSound, powerupSound;
  std::array<Clip, 76> callingSound;  // 0: the "bingo" call, n: the call of number n

  // Scene references and sub-managers.
  engine::Ref<GoogleMobileAdsScript> _adMob;
  engine::Ref<FacebookScript> _facebookScript;
  engine::Ref<IAPManager> _iapManager;

  // Store product ids of the event offers.
  std::array<std::string, 5> EVENT_IAP_ID;

  // Input: the distance a touch must move before it counts as a drag.
  float dragThresholdCM = 0.3f;

  // The delayed-action queue; append with _jobs.emplace_back(t, action) or, for a job that belongs
  // to a popup or a view, _jobs.emplace_back(t, action, owner_node).
  std::vector<Job> _jobs;

  // Services the app handed over.
  platform::Transport& Transport() const { return *_services.transport; }
  platform::Device& Device() const { return *_services.device; }
  platform::SocialSdk* Social() const { return _services.social; }

 private:
  void ComputeScreenMetrics();
  void PlaceNotification(int32_t id, UtcTime fire, const std::string& title, const std::string& message);
  void PrepareAudio();
  void RunJobs(float dt);
  void SendStartRound(int64_t cost);
  void RestoreChips();
  void CancelRound();
  void ResetPowerupGage();
  bool _startRoundPending = false;  // a start was sent and neither answered nor failed yet
 public:
  // The settlement of the round on the results popup: the report (kept for a retry), whether it is
  // waiting for its answer, and the account before it (to see what it changed).
  std::shared_ptr<const protocol::requests::EndRoundReport> _settlement;
  bool _settling = false;
  int32_t _levelBeforeSettlement = 0;
  int64_t _chipBeforeSettlement = 0, _coinBeforeSettlement = 0;
  int32_t _puzzleShownPieces = -1;  // waiting pieces when the puzzle popup last opened after a round

 private:
  GameServices _services;
  std::unique_ptr<platform::DeviceUtilities> _ownUtilities;  // when the app handed none
  std::optional<bool> _isAlreadyReview;                      // cache of "isReviewRequested1.1.1"
  bool _pauseRecorded = false;  // a resume without a recorded pause has nothing to catch up
};

}  // namespace game
