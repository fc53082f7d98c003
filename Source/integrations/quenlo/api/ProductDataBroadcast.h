#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

/** One item of product data that the service publishes per product and namespace. */
struct ProductDataBroadcast
{
    std::string _namespace;
    nlohmann::json value;
    int64_t last_modified = 0;
    int32_t expire_in_seconds = 0;
};

/** Requires "_namespace" (text), "value", "last_modified" (number, truncated) and "expire_in_seconds"
    (number or boolean); throws the JSON library's error otherwise. */
void from_json(const nlohmann::json& json, ProductDataBroadcast& item);
void to_json(nlohmann::json& json, const ProductDataBroadcast& item);
