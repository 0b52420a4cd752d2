// The maker's product and web site, as the promotional elements name them.

/** The maker's web site. A placeholder address until the real one is settled: change it here only. */
export const MAKER_SITE_URL = "https://www.telvaro.example/";

/** The maker's contact page (dealer applications). */
export const MAKER_CONTACT_URL = new URL("iletisim/", MAKER_SITE_URL).href;

/** The web address as people read it: no scheme, no "www.", no trailing slash. */
export const MAKER_SITE_LABEL = new URL(MAKER_SITE_URL).host.replace(/^www\./, "");

/** The maker's analytics product. */
export const PRODUCT_NAME = "Telvaro Analitik";
