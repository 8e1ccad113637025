// The prepared requests to the agent that the detail panels offer. Values go in as they are.

export interface Suggestion {
  label: string
  message: string
}

export function listingSuggestions(address: string, code: string): Suggestion[] {
  return [
    { label: `Tổng hợp thông tin về căn nhà ${address}`, message: `Tổng hợp thông tin về căn nhà ${code} (${address})` },
    { label: 'Tìm khách phù hợp với căn nhà này', message: `Tìm khách hàng phù hợp với căn nhà ${code} (${address})` },
    { label: 'So sánh với các căn tương tự', message: `So sánh căn nhà ${code} với các căn tương tự trong khu vực` },
    { label: 'Phân tích giá bán', message: `Phân tích giá bán của căn nhà ${code} so với thị trường` },
  ]
}

export function customerSuggestions(name: string): Suggestion[] {
  return [
    { label: `Tổng hợp thông tin của ${name}`, message: `Tổng hợp thông tin của khách hàng ${name}` },
    { label: `Tìm BĐS phù hợp cho ${name}`, message: `Tìm BĐS phù hợp với yêu cầu của khách hàng ${name}` },
    { label: 'Đề xuất kịch bản tư vấn', message: `Đề xuất kịch bản tư vấn cho khách hàng ${name} dựa trên profile` },
    { label: 'Phân tích lịch sử tương tác', message: `Phân tích lịch sử tương tác với khách hàng ${name}` },
  ]
}

/** The composer's new content: one text part holding the message, the cursor after its last character. */
export function suggestionPrompt(message: string) {
  return { parts: [{ type: 'text' as const, content: message, start: 0, end: message.length }], cursor: message.length }
}
