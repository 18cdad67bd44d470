#include "clap/ClapInstance.h"
#include "clap/JuceLifetime.h"

#include <cstdio>
#include <cstring>

// The module's entry point and its factory of one plug-in. The values come
// from the build (CLAP_ADAPTER_*). Nothing here throws: an instance is made
// without exceptions, and its own callbacks keep theirs on this side.
namespace
{
// The module declares the CLAP version of the headers it is built on: what it
// implements is what those headers describe.
constexpr clap_version_t declaredVersion = CLAP_VERSION;

const char* const features[] { CLAP_ADAPTER_FEATURES, nullptr };

const clap_plugin_descriptor_t descriptor {
    declaredVersion,
    CLAP_ADAPTER_ID,
    CLAP_ADAPTER_NAME,
    CLAP_ADAPTER_VENDOR,
    CLAP_ADAPTER_URL,
    CLAP_ADAPTER_MANUAL_URL,
    CLAP_ADAPTER_SUPPORT_URL,
    CLAP_ADAPTER_VERSION,
    CLAP_ADAPTER_DESCRIPTION,
    features
};

uint32_t factoryGetPluginCount (const clap_plugin_factory_t*) noexcept
{
    return 1;
}

const clap_plugin_descriptor_t* factoryGetPluginDescriptor (const clap_plugin_factory_t*, uint32_t index) noexcept
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t* factoryCreatePlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) noexcept
{
    if (pluginId == nullptr)
        return nullptr;

    if (std::strcmp (pluginId, descriptor.id) != 0)
    {
        // Hosts' logs and users' bug reports know this wording.
        std::printf ("Warning: CLAP asked for plugin_id '%s' and JuceCLAPWrapper ID is '%s'\n", pluginId, descriptor.id);
        std::fflush (stdout);
        return nullptr;
    }

    if (host == nullptr || ! clap_version_is_compatible (host->clap_version))
        return nullptr;

    return ClapInstance::create (*host, descriptor, [] { return std::unique_ptr<juce::AudioProcessor> (createPluginFilter()); });
}

const clap_plugin_factory_t factory { factoryGetPluginCount, factoryGetPluginDescriptor, factoryCreatePlugin };

bool entryInit (const char*) noexcept
{
    return true;
}

void entryDeinit() noexcept
{
    JuceLifetime::stop();
}

const void* entryGetFactory (const char* factoryId) noexcept
{
    return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry { declaredVersion, entryInit, entryDeinit, entryGetFactory };
