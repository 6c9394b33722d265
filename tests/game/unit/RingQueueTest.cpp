// The pool's free queue: first in, first out across the ring's wrap and across growth
// while wrapped, which is where an index slip would hand out the wrong object.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/RingQueue.h"

namespace {

std::vector<int> Drain(RingQueue<int>& q) {
    std::vector<int> out;
    while (!q.empty()) {
        out.push_back(q.front());
        q.pop_front();
    }
    return out;
}

TEST(RingQueue, KeepsOrderWhenItWrapsAndWhenItGrowsWhileWrapped) {
    RingQueue<int> q;
    for (int i = 0; i < 8; ++i) q.push_back(i);  // fills the first ring of eight
    for (int i = 0; i < 5; ++i) q.pop_front();   // head at 5
    for (int i = 8; i < 13; ++i) q.push_back(i);  // wraps: 5 6 7 | 8 9 10 11 12
    EXPECT_EQ(q.size(), 8u);
    EXPECT_TRUE(q.contains(12)) << "an entry past the wrap";
    EXPECT_TRUE(q.contains(5));
    EXPECT_FALSE(q.contains(4)) << "a popped entry";
    q.pop_front();
    q.pop_front();  // 7 | 8 9 10 11 12, head at 7
    EXPECT_TRUE(q.contains(7)) << "the head, at the ring's last slot";
    EXPECT_FALSE(q.contains(6));
    q.pop_front();  // the head wraps to the first slot
    EXPECT_EQ(q.front(), 8);
    q.pop_front();                                 // head at 1
    for (int i = 13; i < 17; ++i) q.push_back(i);  // full again, wrapped: 16 | 9 .. 15
    q.push_back(17);                               // grows while wrapped
    q.emplace_back(18);
    EXPECT_EQ(q.size(), 10u);
    EXPECT_EQ(Drain(q), (std::vector<int>{9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    q.push_back(20);
    EXPECT_EQ(q.front(), 20) << "usable again once drained";
}

}  // namespace
