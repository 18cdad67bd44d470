// Counts in words, for messages.

// "1234" -> "1,234", for counts. Written out rather than through
// toLocaleString, whose first call loads the locale data while the page starts.
export function grouped(n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

// "1,234 tones" for counts in messages.
export function count(n, one, many) {
  return grouped(n) + " " + (n === 1 ? one : (many || one + "s"));
}
