#include "common/unique_handle.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// A handle kind whose closes are counted, so that "exactly once" is seen.
struct CountedTraits {
    using Handle = int;
    static constexpr Handle kNone = 0;
    static std::map<int, int>& closes() {
        static std::map<int, int> counts;
        return counts;
    }
    static int Close(Handle h) {
        ++closes()[h];
        return h == 13 ? -1 : 0;  // 13: a handle whose close fails
    }
};
using Counted = gw::UniqueHandle<CountedTraits>;

TEST(UniqueHandle, ClosesEachHandleExactlyOnceThroughMovesReleaseAndReset) {
    CountedTraits::closes().clear();
    {
        Counted a(1);
        Counted b(std::move(a));  // moved: only b closes 1
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), 1);
        Counted c(2);
        c = std::move(b);  // c gives up 2 (closed now) and takes 1
        EXPECT_EQ(CountedTraits::closes()[2], 1);
        c = std::move(c);  // self move keeps the handle
        EXPECT_EQ(c.get(), 1);
        Counted d(3);
        EXPECT_EQ(d.release(), 3);  // released: never closed by the owner
        EXPECT_FALSE(d);
        Counted e(4);
        e.reset(5);  // 4 closed, 5 held
        EXPECT_EQ(CountedTraits::closes()[4], 1);
        Counted f(6);
        EXPECT_EQ(f.Close(), 0);  // closed now, not again at the end
        EXPECT_EQ(f.Close(), -1);
        EXPECT_EQ(errno, EBADF);
        Counted g(13);
        EXPECT_EQ(g.Close(), -1);  // the failed close is reported and still released
        EXPECT_FALSE(g);
        std::vector<Counted> many;
        for (int h = 20; h < 40; ++h) {
            many.emplace_back(h);  // regrowing the vector moves every owner
        }
    }
    std::map<int, int> expected = {{1, 1}, {2, 1}, {4, 1}, {5, 1}, {6, 1}, {13, 1}};
    for (int h = 20; h < 40; ++h) {
        expected[h] = 1;
    }
    EXPECT_EQ(CountedTraits::closes(), expected);
}

bool DescriptorOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueHandle, OwnersOfRealHandlesCloseThemAndTheMovedFromOwnerDoesNot) {
    const struct {
        const char* name;
        std::function<int(std::function<void(int)>)> use;  // runs the check on the owner's fd
    } kinds[] = {
        {"descriptor",
         [](std::function<void(int)> check) {
             gw::UniqueFd owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
             gw::UniqueFd moved(std::move(owner));
             check(moved.get());
             return moved.get();
         }},
        {"stdio stream",
         [](std::function<void(int)> check) {
             gw::UniqueFile owner(std::fopen("/dev/null", "re"));
             gw::UniqueFile moved;
             moved = std::move(owner);
             check(fileno(moved.get()));
             return fileno(moved.get());
         }},
        {"directory stream",
         [](std::function<void(int)> check) {
             gw::UniqueDir owner(opendir("/"));
             gw::UniqueDir moved(std::move(owner));
             check(dirfd(moved.get()));
             return dirfd(moved.get());
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int fd = kind.use([](int open_fd) { EXPECT_TRUE(DescriptorOpen(open_fd)); });
        EXPECT_FALSE(DescriptorOpen(fd));
    }
    // A released descriptor stays open for its new owner.
    int kept = -1;
    {
        gw::UniqueFd owner(open("/dev/null", O_RDONLY | O_CLOEXEC));
        kept = owner.release();
    }
    EXPECT_TRUE(DescriptorOpen(kept));
    close(kept);
}

}  // namespace
