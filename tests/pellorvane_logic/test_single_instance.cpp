// The single-instance lock of the data folder.
#include "pellorvane/logic/single_instance.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using pellorvane::SingleInstance;

TEST(SingleInstance, OneHolderPerDataFolder)
{
    QTemporaryDir first;
    QTemporaryDir second;
    // The first holder is a unique_ptr, so reset() ends it partway through; the first folder's
    // lock can then be taken again, while the second folder has its own lock throughout.
    auto holder = std::make_unique<SingleInstance>();
    ASSERT_TRUE(holder->acquire(first.path()));

    SingleInstance refused;
    EXPECT_FALSE(refused.acquire(first.path()));
    // A refused acquire leaves the instance not holding anything.
    EXPECT_FALSE(refused.held());

    SingleInstance beside;
    EXPECT_TRUE(beside.acquire(second.path()));

    holder.reset();
    SingleInstance next;
    EXPECT_TRUE(next.acquire(first.path()));
}
