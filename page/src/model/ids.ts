/** A fresh random version-4 UUID, lower case. Ids are unique across the tree only because of this. */
export function newId(): string {
  return crypto.randomUUID();
}
