// The one-line postal address of a party.
import type { Address } from "../types/model";

export function formatAddress(address: Address | null | undefined): string {
  if (!address) return "";
  const parts = [
    address.street_name,
    address.building_name,
    address.building_number ? `No: ${address.building_number}` : null,
    address.city_subdivision,
    address.postal_zone,
    address.city_name,
    address.country,
  ];
  return parts.filter((part): part is string => !!part).join(", ");
}
