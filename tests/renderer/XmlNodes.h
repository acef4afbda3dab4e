// Reading an XML tree parsed with libxml2: an element's name, attributes, text and children.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace rendertest
{
// libxml2 keeps a namespace prefix apart from the name, so this is the local name alone.
inline std::string name (const xmlNode* node)
{
    return reinterpret_cast<const char*> (node->name);
}

// A missing attribute and an empty one both give an empty string; hasAttribute tells them apart.
inline std::string attribute (const xmlNode* node, const char* key)
{
    xmlChar* value = xmlGetProp (node, reinterpret_cast<const xmlChar*> (key));
    if (value == nullptr)
        return {};
    std::string text (reinterpret_cast<const char*> (value));
    // xmlGetProp hands over its own copy, which the caller must release with xmlFree, so the text
    // is copied first.
    xmlFree (value);
    return text;
}

// Joins the text of the node and all its descendants, then trims the ends: "  a b " has first 2
// and last 4, giving "a b". Text of nothing but whitespace gives an empty string.
inline std::string content (const xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent (node);
    std::string text (value != nullptr ? reinterpret_cast<const char*> (value) : "");
    xmlFree (value);
    const auto first = text.find_first_not_of (" \t\r\n");
    const auto last = text.find_last_not_of (" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

// Direct children only, in document order, skipping the text nodes that indentation creates. The
// pointers belong to the document and die with it.
inline std::vector<const xmlNode*> children (const xmlNode* node, const char* childName = nullptr)
{
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && (childName == nullptr || name (child) == childName))
            found.push_back (child);
    return found;
}

inline std::vector<std::string> references (const xmlNode* node, const char* childName)
{
    std::vector<std::string> refs;
    for (const auto* child : children (node, childName))
        refs.push_back (content (child));
    return refs;
}

/** Whether an element carries an attribute at all. */
inline bool hasAttribute (const xmlNode* node, const char* key)
{
    return xmlHasProp (node, reinterpret_cast<const xmlChar*> (key)) != nullptr;
}
} // namespace rendertest
