// Groups, compound paths, their take-back when empty, and line joins.
#include "tests/ai_writer/ai_fixture.h"

namespace ai_test {
namespace {

// Each test starts on an open page with the stroke and fill colours set but not yet written. The
// writer holds a colour back until a path needs it, so "0 G" is expected just before the first
// stroked path and "0 g" before the first filled one.
class Groups : public Writer {
 protected:
  void SetUp() override {
    Writer::SetUp();
    set_up_paper();
    begin();
    ai::DSet_Stroke_Color("black_____");
    ai::DSet_Fill_or_Pattern(false, "black_____");
  }
  static void segment() {
    ai::DNew_L12_Path(1, 10, 20);
    ai::DLine_To_L12(30, 40);
    ai::DEnd_L12_Path(false, true, false);
  }
  const std::vector<std::string> seg = {"  10.0   20.0 m", "  30.0   40.0 l", "S"};
  std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

TEST_F(Groups, GroupsAndTheirTakeBack) {
  ai::DBegin_Group();  // with one path
  segment();
  ai::DEnd_Group();
  ai::DBegin_Group();  // nothing drawn, not even a style setter's line
  ai::DSet_Line_Style(2, false);
  ai::DEnd_Group();
  ai::DBegin_Group();  // a join line is something
  ai::Set_Join_to_Round();
  ai::DEnd_Group();
  ai::DBegin_Group();  // nested empty groups go one level at a time
  ai::DBegin_Group();
  ai::DEnd_Group();
  ai::DEnd_Group();
  ai::DBegin_Compound_Path();  // an empty compound path
  ai::DEnd_Compound_Path();
  ai::DBegin_Group();  // a group holding an empty compound path
  ai::DBegin_Compound_Path();
  ai::DEnd_Compound_Path();
  ai::DEnd_Group();
  ai::DBegin_Compound_Path();  // two paths in one compound path
  ai::DCircle_on_L12(1, 100, 100, 20, false, true);
  ai::DCircle_on_L12(1, 100, 100, 10, false, true);
  ai::DEnd_Compound_Path();
  ai::Set_Join_to_Mitre();
  ai::Set_Join_to_Bevel();
  auto b = finish_body();
  // A pair is taken back only when nothing was written inside it. The inner empty pairs vanish,
  // but an outer group that held one keeps its own lines. That gives the two bare "u", "U" pairs:
  // one from the nested groups, one from the group around the empty compound path.
  std::vector<std::string> expected = join({{"u", "0 G"}, seg, {"U"}, {"u", "1 j", "U"}, {"u", "U"}, {"u", "U"}});
  expected.push_back("*u");
  expected.push_back("0 g");
  // The first "*u" must belong to the circles, since the empty compound paths before it leave no
  // record.
  auto circles_begin = std::find(b.begin(), b.end(), "*u");
  ASSERT_NE(circles_begin, b.end());
  std::vector<std::string> head(b.begin(), circles_begin + 2);
  EXPECT_EQ(head, expected);
  EXPECT_EQ(std::count(b.begin(), b.end(), "f"), 2);
  // No path follows the two join calls, so a join line is written at once and does not wait for a
  // path as a colour does.
  EXPECT_EQ(std::vector<std::string>(b.end() - 3, b.end()),
            (std::vector<std::string>{"*U", "0 j", "2 j"}));
  EXPECT_EQ(ai::state().ai_group_depth, 0);
  EXPECT_EQ(ai::state().ai_compound_depth, 0);
}

TEST_F(Groups, TheLineAfterAnEmptyGroupTakesItsPlace) {
  segment();
  ai::DBegin_Group();
  ai::DEnd_Group();
  segment();
  // The stroke colour is already in the file, so the second segment adds no second "0 G".
  EXPECT_EQ(finish_body(), join({{"0 G"}, seg, seg}));
}

TEST_F(Groups, CallOrderErrors) {
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { ai::DBegin_Group(); ai::DNew_L12_Path(2, 50, 50); ai::DEnd_Group(); },
       " ERROR: Cannot DEnd_Group with a path still open."},
      {[] { ai::DEnd_Group(); }, " ERROR: More calls to DEnd_Group than DBegin_Group."},
      {[] { ai::DBegin_Compound_Path(); ai::DNew_L12_Path(1, 50, 50); ai::DEnd_Compound_Path(); },
       " ERROR: Cannot DEnd_Compound_Path with a path still open."},
      {[] { ai::DEnd_Compound_Path(); },
       " ERROR: More calls to DEnd_Compund_Path than DBegin_Compound_Path."},
  };
  for (const Case& c : cases) {
    ai::reset();
    set_up_paper();
    // Each case needs its own file name, because DBegin_Page refuses one that exists. The number
    // is the case's index, so the third case makes case2.ai; c must stay a reference into the
    // vector for this subtraction to work.
    begin(default_template(), "case" + std::to_string(&c - cases.data()) + ".ai");
    expect_fatal(c.call, c.message);
  }
  // Drops the page the last case left open, as the calls below must find none.
  ai::reset();
  const std::vector<Case> no_page = {
      {[] { ai::DBegin_Group(); }, " ERROR: Must DBegin_Page before DBegin_Group."},
      {[] { ai::DBegin_Compound_Path(); }, " ERROR: Must DBegin_Page before DBegin_Compound_Paath."},
      {[] { ai::Set_Join_to_Mitre(); }, " ERROR: Must Begin_Page before Set_Join_to_Mitre."},
      {[] { ai::Set_Join_to_Round(); }, " ERROR: Must Begin_Page before Set_Join_to_Round."},
      {[] { ai::Set_Join_to_Bevel(); }, " ERROR: Must Begin_Page before Set_Join_to_Bevel."},
  };
  for (const Case& c : no_page) expect_fatal(c.call, c.message);
}

}  // namespace
}  // namespace ai_test
