// The kit reads its texts through this small context so that it works with or without the page's
// Language context above it.
import { createContext, useContext, type JSX } from 'solid-js'
import { kitTextsEn } from './kit_texts_en'
import { fillPlaceholders, type Locale, type TextParams } from './locale'

export type KitLanguageValue = {
  locale: () => Locale
  t: (key: string, params?: TextParams) => string | undefined
}

const kitDictionary: Record<string, string> = kitTextsEn

export const defaultKitLanguage: KitLanguageValue = {
  locale: () => 'en',
  t: (key, params) => fillPlaceholders(kitDictionary[key] ?? key, params),
}

const KitLanguageContext = createContext<KitLanguageValue>(defaultKitLanguage)

export function KitLanguageProvider(props: { value: KitLanguageValue; children?: JSX.Element }) {
  return <KitLanguageContext.Provider value={props.value}>{props.children}</KitLanguageContext.Provider>
}

export function useKitLanguage(): KitLanguageValue {
  return useContext(KitLanguageContext)
}
