// The open list's order: smallest f first, the oldest entry among equals, a
// renewed node entering anew; checked against a plain sorted model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/path/open_list.h"
#include "runtime/path/path_planner.h"

namespace {

// Nodes 0 ... n - 1 with the given keys, x telling them apart.
std::vector<Node> MakeNodes(const std::vector<float>& keys) {
    // Each node's x is its index, so the x values that PopAll collects name the nodes in the order
    // they left the list.
    std::vector<Node> nodes(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) nodes[i] = Node{nullptr, static_cast<int32_t>(i), 0, keys[i], 0, -1};
    return nodes;
}

// Pops until PopFirst returns null and gives the x of each node in the order it came out; an empty
// list gives an empty vector.
std::vector<int32_t> PopAll(OpenList& open) {
    std::vector<int32_t> order;
    while (Node* node = open.PopFirst()) {
        // A node taken off the list must have its openSlot set back to -1, the value it had before
        // it was pushed.
        EXPECT_EQ(node->openSlot, -1);
        order.push_back(node->x);
    }
    return order;
}

}  // namespace

TEST(OpenListTest, SmallestFFirstAndTheOldestAmongEquals) {
    // Traced: 0.5 (node 5) comes first, then the three 1s in push order (nodes 1, 3, 6), then the
    // 2 (node 2), then the two 3s in push order (nodes 0, 4).
    std::vector<Node> nodes = MakeNodes({3, 1, 2, 1, 3, 0.5f, 1});
    OpenList open;
    // The capacity is exactly the seven pushes; a push past it is refused, as the full-list case
    // shows.
    ASSERT_TRUE(open.Allocate(7));
    for (Node& node : nodes) ASSERT_TRUE(open.Push(&node));
    EXPECT_EQ(open.Size(), 7);
    EXPECT_EQ(PopAll(open), (std::vector<int32_t>{5, 1, 3, 6, 2, 0, 4}));
    EXPECT_TRUE(open.Empty());
    // An empty list answers null, which is also what ends PopAll's loop.
    EXPECT_EQ(open.PopFirst(), nullptr);
}

TEST(OpenListTest, ARenewedNodeEntersAnew) {
    const struct {
        const char* name;
        int32_t renewed;
        float f;
        std::vector<int32_t> order;
    } cases[] = {
        {"same f: behind its equals", 0, 1, {1, 2, 0, 3}},
        {"smaller f: in front", 2, 0.5f, {2, 0, 1, 3}},
        {"larger f: behind", 1, 2, {0, 2, 3, 1}},
        {"equal to a later f: behind it too", 0, 2, {1, 2, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nodes 0 to 2 share f 1 and node 3 comes last with f 2, so a renewed node's new place
        // shows against both equals and a larger key.
        std::vector<Node> nodes = MakeNodes({1, 1, 1, 2});
        OpenList open;
        ASSERT_TRUE(open.Allocate(4));
        for (Node& node : nodes) ASSERT_TRUE(open.Push(&node));
        // The f is set before Renew, so Renew places the node by its new key and counts it as the
        // newest entry: renewing node 0 at the same f 1 puts it behind nodes 1 and 2.
        nodes[c.renewed].f = c.f;
        open.Renew(&nodes[c.renewed]);
        EXPECT_EQ(PopAll(open), c.order);
    }
}

TEST(OpenListTest, AFullListRefusesAndKeepsWhatItHas) {
    std::vector<Node> nodes = MakeNodes({2, 1, 0});
    OpenList open;
    ASSERT_TRUE(open.Allocate(2));
    EXPECT_TRUE(open.Push(&nodes[0]));
    EXPECT_TRUE(open.Push(&nodes[1]));
    // With room for two, the third push fails, and node 2 keeps openSlot -1 as a node that was
    // never entered.
    EXPECT_FALSE(open.Push(&nodes[2]));
    EXPECT_EQ(nodes[2].openSlot, -1);
    // The two accepted nodes still leave by f, node 1 (f 1) before node 0 (f 2).
    EXPECT_EQ(PopAll(open), (std::vector<int32_t>{1, 0}));
    open.Push(&nodes[2]);
    // Clear empties the list even while it holds the node pushed just before.
    open.Clear();
    EXPECT_TRUE(open.Empty());
}

// Random pushes, renewals and pops against a list that finds the smallest
// (f, entry number) by looking at every entry.
TEST(OpenListTest, FollowsAPlainModelThroughRandomOperations) {
    // A fixed seed makes every run draw the same operations.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        const int32_t count = 200;
        std::vector<Node> nodes = MakeNodes(std::vector<float>(count, 0));
        struct Entry {
            float f;
            uint64_t number;
            int32_t node;
        };
        std::vector<Entry> model;
        uint64_t number = 0;
        OpenList open;
        ASSERT_TRUE(open.Allocate(count));
        int32_t pushed = 0;
        for (int step = 0; step < 1000; ++step) {
            // 0 pushes, 1 renews and 2 pops; a push once all nodes are used falls through to a
            // pop, and a renewal with an empty model does nothing.
            const int what = static_cast<int>(random() % 3);
            // Few distinct keys, so that equal f is common.
            const float f = static_cast<float>(random() % 6) / 2;
            if (what == 0 && pushed < count) {
                nodes[pushed].f = f;
                ASSERT_TRUE(open.Push(&nodes[pushed]));
                model.push_back({f, number++, pushed++});
            } else if (what == 1 && !model.empty()) {
                Entry& entry = model[random() % model.size()];
                entry.f = f;
                // A renewal takes a fresh entry number, mirroring the list's rule that a renewed
                // node ranks behind every equal f already held.
                entry.number = number++;
                nodes[entry.node].f = f;
                open.Renew(&nodes[entry.node]);
            } else if (!model.empty()) {
                // Entry numbers are unique, so exactly one entry is the smallest and the list has
                // a single right answer.
                const auto first = std::min_element(model.begin(), model.end(), [](const Entry& a, const Entry& b) {
                    return a.f < b.f || (a.f == b.f && a.number < b.number);
                });
                Node* node = open.PopFirst();
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(node->x, first->node) << "step " << step;
                model.erase(first);
            }
            // Sizes agree after every step, so a renewal must not leave a second entry for its
            // node.
            ASSERT_EQ(open.Size(), static_cast<int32_t>(model.size()));
        }
    }
}
