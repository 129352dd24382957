#include "tests/macro/macro_fixture.h"

TEST_F(MacroTest, PokeThenPeekGoesThroughTheDouble) {
    Bind("zt_nomacro");
    auto list = NewList();
    Append(list, MACRO_OP_POKE16, 0x40, 0xBEEF);
    EXPECT_EQ(Run(list), VI_SUCCESS_SYNC);
    EXPECT_EQ(visa_.GetRegister(0x40), 0xBEEFu);
}
