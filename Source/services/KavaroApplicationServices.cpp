/*
 * Builds the service layer over the application, with one host adapter serving both the usage
 * reporter and the service facade.
 */
#include "services/KavaroApplicationServices.h"

#include "services/KavaroQuenloImpl.h"

#include <iostream>

// mHost is declared first, so it exists before and outlives the two members that refer to it.
KavaroApplicationServices::KavaroApplicationServices(KavaroAudioApplication& application)
    : mHost(application), mUsageReportManager(mHost),
      mServiceManager(std::make_unique<KavaroQuenloImpl>(mHost))
{
}

KavaroApplicationServices::~KavaroApplicationServices() = default;

std::unique_ptr<KavaroAudioApplication::ServiceLayer>
KavaroApplicationServices::create(KavaroAudioApplication& application)
{
    try
    {
        return std::make_unique<KavaroApplicationServices>(application);
    }
    catch (const std::exception& error)
    {
        std::cout << "Usage reporting and the preset-sharing service are off: " << error.what() << std::endl;
    }
    return nullptr;
}
