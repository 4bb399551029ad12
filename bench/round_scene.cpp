/*
 * Fills a scene with a busy round screen and reports what is in it. The first call in the process
 * starts the real game, plays it for 40 virtual seconds and counts the nodes it finds; later
 * calls, and a real round that fails to start, get a synthetic screen laid out by hand. For that
 * one the Builder's helpers keep the counts as they create the parts. Only the synthetic screen
 * returns label references, which the caller may drive.
 */
#include "round_scene.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/view.h"
#include "game/core/game.h"
#include "real_round.h"

namespace bench {

using namespace engine;

namespace {

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A rounded-looking panel: a darker rim of `border` pixels around a flat fill.
std::shared_ptr<const Sprite> MakeSprite(int w, int h, int border, uint32_t fill, uint32_t rim) {
  auto tex = Texture::Create(w, h);
  SDL_Surface* s = tex->Surface();
  for (int y = 0; y < h; ++y) {
    // The pitch is in bytes and can be larger than a row of pixels, so the row is found on a byte
    // pointer before it is used as 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) {
      // Corners win over the rim, and the rim over the fill. In a 30 by 30 sprite with a border of
      // 6, pixel (1, 1) is 0, (5, 10) is rim and (6, 10) is fill. A border of 0 leaves no rim.
      bool edge = x < border || y < border || x >= w - border || y >= h - border;
      bool corner = (x < 2 || x >= w - 2) && (y < 2 || y >= h - 2);
      row[x] = corner ? 0 : edge ? rim : fill;
    }
  }
  auto sprite = Sprite::FromTexture(tex, 1);
  // The slice border equals the painted rim, so a sliced image stretches the flat middle and keeps
  // the rim at its width.
  float b = static_cast<float>(border);
  sprite->border = {b, b, b, b};
  return sprite;
}

// A per-frame hook like a cell's bingo timer: cheap bookkeeping on many components.
class CellHook : public Component {
 public:
  void Update(float dt) override {
    if (_timer > 0) _timer = std::max(0.0f, _timer - dt);
  }
  // 1000 seconds last about 60,000 frames of 1/60 second, so the subtraction runs in each of them.
  float _timer = 1000;
};

struct Builder {
  Scene& scene;
  RoundSceneStats stats;
  std::shared_ptr<const Sprite> background, card, cell, cell_top, ball, button, avatar, stamp;

  Node& Make(const char* name, Node& parent, Vec2 pos, Vec2 size) {
    Node& n = scene.CreateNode(name, &parent);
    n.SetLocalPosition(pos);
    n.SetSize(size);
    ++stats.nodes;
    return n;
  }
  Image& AddImage(Node& n, const std::shared_ptr<const Sprite>& sprite, Color color = Color::White()) {
    auto& img = n.AddComponent<Image>(sprite);
    img.SetType(ImageType::Sliced);
    img.SetColor(color);
    ++stats.images;
    return img;
  }
  Text& Label(Node& parent, const std::string& text, Vec2 pos, Vec2 box, int size,
              Color color = Color::White()) {
    Node& n = Make("Label", parent, pos, box);
    auto& t = n.AddComponent<Text>(text);
    t.SetFont(FONT);
    t.SetFontSize(size);
    t.SetBestFit(BestFit::On);
    t.SetAlignment(4);
    t.SetColor(color);
    ++stats.labels;
    return t;
  }
};

// The Ref is taken by value so that it lives in the coroutine's frame; a reference to the caller's
// temporary would dangle by the time the routine resumes.
Routine Ticker(Ref<Text> label) {
  // Waits like the ball caller does; the label keeps its text, so no glyph is rendered.
  for (;;) {
    co_await WaitSeconds{0.25f};
    if (!label) co_return;
    co_await NextFrame{};
  }
}

RoundSceneStats SyntheticRoundScene(Scene& scene) {
  Builder b{scene, {}};
  b.background = MakeSprite(1136, 640, 0, 0xFF2A4A7Au, 0xFF2A4A7Au);
  b.card = MakeSprite(120, 150, 12, 0xFFF4E8C8u, 0xFF9A6A30u);
  b.cell = MakeSprite(39, 37, 4, 0xFFFFF2C0u, 0xFFB03030u);
  b.cell_top = MakeSprite(39, 24, 4, 0xFF3070D0u, 0xFF103060u);
  b.ball = MakeSprite(30, 30, 6, 0xFFE0E0E0u, 0xFF606060u);
  b.button = MakeSprite(80, 40, 10, 0xFF30B040u, 0xFF106020u);
  b.avatar = MakeSprite(40, 40, 4, 0xFFC0C0C0u, 0xFFFFD040u);
  b.stamp = MakeSprite(32, 32, 0, 0xC0E02020u, 0xC0E02020u);

  Node& view = scene.CreateNode("GameView");
  view.AddComponent<View>(10);
  ++b.stats.nodes;
  view.SetAnchors({0, 0}, {1, 1});
  view.SetSizeDelta({0, 0});
  Node& bg = b.Make("Background", view, {0, 0}, {1136, 640});
  b.AddImage(bg, b.background).SetType(ImageType::Simple);

  // Eight cards at reduced scale on the right, four by two.
  static const char* LETTERS[] = {"B", "I", "N", "G", "O"};
  // The number runs on across the cards: the first card shows 2 to 26, the third ends with 75 and
  // then 1, and the fourth starts at 2 again.
  int number = 1;
  int tweens = 0;
  for (int c = 0; c < 8; ++c) {
    Node& holder =
        b.Make("Card", view, {-20.0f + (c % 4) * 190.0f - 200, 150.0f - (c / 4) * 300.0f}, {400, 500});
    holder.SetScale(0.45f);
    Node& plate = b.Make("Card BG", holder, {0, 0}, {400, 560});
    b.AddImage(plate, b.card);
    for (int i = 0; i < 5; ++i) {
      Node& top = b.Make("Cell Top", holder, {(2 * i - 4) * 40.0f, 182.5f}, {78, 48});
      b.AddImage(top, b.cell_top).SetOutline({{1, 0, 0, 1}, {1, -1}});
      b.Label(top, LETTERS[i], {0, 0}, {80, 80}, 50, Color::White()).SetOutline({{0, 0, 0, 0.3f}, {1, -1}});
      for (int j = 0; j < 5; ++j) {
        std::string name = "Cell_" + std::to_string(i) + "_" + std::to_string(j);
        // Columns run from -160 to 160 in steps of 80 and rows from -180 to 120 in steps of 75, so
        // cells of 78 by 73 leave gaps of 2.
        Node& cell = b.Make("Cell", holder, {(2 * i - 4) * 40.0f, (2 * j - 4) * 37.5f - 30}, {78, 73});
        cell.SetName(name);
        b.AddImage(cell, b.cell, {1, 0.95f, 0.75f, 1}).SetOutline({{1, 0, 0, 1}, {1, -1}});
        cell.AddComponent<CellHook>();
        auto& label = b.Label(cell, std::to_string(number++ % 75 + 1), {0, 0}, {80, 75}, 50,
                              {0.318f, 0.318f, 0.318f, 1});
        // A cell gets a stamp or an addon, never both. On the first card cell (2, 2) has the sum 4
        // and is stamped, while (1, 1) misses that test but gives 3 in the second and gets an
        // addon.
        if ((i + j + c) % 4 == 0) {
          Node& st = b.Make("Stamp", cell, {0, 0}, {64, 64});
          b.AddImage(st, b.stamp).SetType(ImageType::Simple);
        } else if ((i + 2 * j + c) % 3 == 0) {
          Node& addon = b.Make("Addon", cell, {24, 22}, {24, 24});
          b.AddImage(addon, b.ball, {1, 0.85f, 0.2f, 1}).SetType(ImageType::Simple);
        }
        // The second test comes down to j == c % 5, one row of five cells on each card, so the
        // eight cards make exactly the 40 tweens allowed.
        if (tweens < 40 && (i * 5 + j) % 5 == c % 5) {
          // Long pulses, so they stay running for the whole measurement.
          scene.Tweens()
              .Scale(label.GetNode(), 1.2f, 1000.0f)
              .SetEase(Ease::OutBack)
              .SetLink(label.GetNode());
          ++tweens;
        }
      }
    }
    Node& bingo = b.Make("Bingo", holder, {0, -255}, {240, 65});
    b.AddImage(bingo, b.button);
    b.Label(bingo, "BINGO<i>!</i>", {0, 0}, {240, 70}, 45, {1, 1, 1, 0.5f})
        .SetOutline({{0, 0, 0, 0.3f}, {1, -1}});
    Node& plate_no = b.Make("Card #", holder, {-165, -255}, {50, 55});
    b.AddImage(plate_no, b.ball);
    b.Label(plate_no, std::to_string(c + 1), {0, 0}, {50, 55}, 45);
  }

  // The 75-ball board on the left, in a masked panel like the called-numbers list.
  Node& board = b.Make("Board", view, {-470, 20}, {190, 470});
  board.AddComponent<Mask>();
  b.AddImage(board, b.card, {0.2f, 0.2f, 0.3f, 0.8f});
  for (int k = 0; k < 75; ++k) {
    Node& ball = b.Make("Ball", board, {-76.0f + (k % 5) * 38.0f, 222.0f - (k / 5) * 30.0f}, {30, 30});
    b.AddImage(ball, b.ball);
    b.Label(ball, std::to_string(k + 1), {0, 0}, {30, 30}, 18, Color::Black());
    // Balls 0, 8 and so on up to 72 add ten tweens and bring the total to 50.
    if (tweens < 50 && k % 8 == 0) {
      scene.Tweens().ShakeRotation(ball, 1000.0f, 10.0f).SetLink(ball);
      ++tweens;
    }
  }

  // Opponents (the winners board) at the bottom, with avatars and names.
  Node& opponents = b.Make("Opponents", view, {120, -290}, {800, 60});
  for (int p = 0; p < 40; ++p) {
    Node& seat = b.Make("Player", opponents, {-390.0f + p * 20.0f, 0}, {19, 40});
    b.AddImage(seat, b.button, {0.2f, 0.2f, 0.2f, 0.6f});
    Node& face = b.Make("Avatar", seat, {0, 6}, {17, 17});
    b.AddImage(face, b.avatar);
    b.Label(seat, "P" + std::to_string(p), {0, -12}, {19, 12}, 10);
  }

  // Top bar: counters, gauges and buttons.
  Node& top = b.Make("TopBar", view, {0, 295}, {1136, 50});
  b.AddImage(top, b.card, {0, 0, 0, 0.5f});
  for (int k = 0; k < 6; ++k) {
    Node& counter = b.Make("Counter", top, {-450.0f + k * 180, 0}, {160, 40});
    b.AddImage(counter, b.button, {0.3f, 0.3f, 0.6f, 1});
    b.stats.counters.emplace_back(b.Label(counter, std::to_string(12345 * (k + 1)), {10, 0}, {120, 36}, 26));
    Node& icon = b.Make("Icon", counter, {-65, 0}, {30, 30});
    b.AddImage(icon, b.ball, {1, 0.85f, 0.2f, 1});
  }
  Node& gauge = b.Make("Powerup Gage", view, {-470, -270}, {80, 80});
  auto& gi = b.AddImage(gauge, b.ball, {0.9f, 0.6f, 0.1f, 1});
  gi.SetType(ImageType::Filled);
  gi.SetFillMethod(FillMethod::Radial360);
  gi.SetFillOrigin(2);
  gi.SetFillAmount(0.62f);
  // Power-up buttons with their counts, and the last called balls.
  for (int k = 0; k < 6; ++k) {
    Node& button = b.Make("Powerup", view, {-370.0f + k * 60, -270}, {52, 52});
    b.AddImage(button, b.button, {0.6f, 0.3f, 0.8f, 1});
    Node& icon = b.Make("Icon", button, {0, 4}, {34, 34});
    b.AddImage(icon, b.avatar).SetType(ImageType::Simple);
    Node& badge = b.Make("Count", button, {18, -18}, {22, 16});
    b.AddImage(badge, b.ball, Color::Black());
  }
  for (int k = 0; k < 5; ++k) {
    Node& called = b.Make("Called Ball", view, {460.0f + k * 34, 250}, {32, 32});
    b.AddImage(called, b.ball, {1, 0.9f, 0.3f, 1});
    Node& shine = b.Make("Shine", called, {-6, 6}, {10, 10});
    b.AddImage(shine, b.avatar, {1, 1, 1, 0.6f}).SetType(ImageType::Simple);
    // Index 0 must be the newest ball, because RoundPlay writes there and shifts the older texts
    // to higher indices.
    b.stats.ball_call.emplace_back(
        b.Label(called, std::to_string(70 - k), {0, 0}, {30, 30}, 18, Color::Black()));
  }
  Node& timer = b.Make("Timer", top, {480, 0}, {90, 40});
  b.stats.timer = b.Label(timer, "3:00", {0, 0}, {90, 40}, 28);
  // Remaining labels of a busy screen (room name, bingos left, hints) to reach about 400.
  size_t extra = b.stats.labels < 400 ? 400 - b.stats.labels : 0;
  Node& hints = b.Make("Hints", view, {0, 250}, {1136, 30});
  for (size_t k = 0; k < extra; ++k)
    b.Label(hints, "x" + std::to_string(k), {-540.0f + (k % 40) * 27.0f, -static_cast<float>(k / 40) * 3.0f},
            {26, 12}, 10);

  // The routines use the first eight hint labels, so extra must stay at 8 or more; each label
  // added above lowers it by one.
  for (int r = 0; r < 8; ++r) {
    auto* label = hints.GetChild(static_cast<size_t>(r)).GetComponent<Text>();
    hints.StartRoutine(Ticker(Ref<Text>(label)));
    ++b.stats.routines;
  }
  b.stats.tweens = static_cast<size_t>(tweens);
  return b.stats;
}

// The nodes, labels and images under `node`.
void Count(const Node& node, RoundSceneStats& stats) {
  // The node itself is counted too, and one with both a text and an image counts in both.
  ++stats.nodes;
  if (node.GetComponent<Text>()) ++stats.labels;
  if (node.GetComponent<Image>()) ++stats.images;
  for (size_t i = 0; i < node.ChildCount(); ++i) Count(node.GetChild(i), stats);
}

}  // namespace

RoundSceneStats BuildRoundScene(Scene& scene) {
  // One real round per process (a round's state is shared by every Game); more copies are the
  // synthetic screen.
  static std::unique_ptr<RealRound> real;
  // The pointer stays set even if the round did not start, so a later call builds the synthetic
  // screen and makes no second attempt.
  if (real) return SyntheticRoundScene(scene);
  real = std::make_unique<RealRound>(scene);
  // The label references stay empty for the real screen, so a RoundPlay attached to it finds
  // nothing to change.
  RoundSceneStats stats;
  game::Game& game = real->GetGame();
  if (!real->StartRound(8)) {
    std::fprintf(stderr, "bench: the real round did not start; the synthetic screen stands in\n");
    return SyntheticRoundScene(scene);
  }
  // At its busiest: five balls on the stand, the winners board filling, cells daubed, the gauge
  // charging, and the round kept going for as long as the benchmark runs.
  real->SetAutoDaub(true, false);
  real->KeepPlaying();
  for (int frame = 0; frame < 60 * 40; ++frame) real->Step(1.0f / 60);
  // Nodes are counted under the game view only, but tweens and routines over the whole scene.
  // Without a view the counts of nodes, labels and images stay 0.
  if (game.gameView) Count(*game.gameView, stats);
  stats.tweens = scene.Tweens().Count();
  stats.routines = scene.Routines().Count();
  return stats;
}

}  // namespace bench
