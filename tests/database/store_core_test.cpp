// The store object: schema, connection settings, closing, transaction scope, time stamps.
#include <gtest/gtest.h>
#include "database/time_tracker_db.h"
#include "support/test_support.h"
TEST(StoreCore, Placeholder) {
    SUCCEED();
}
