set(BRELVON_COMMON_SOURCES
    common/DataFolder.cpp)
