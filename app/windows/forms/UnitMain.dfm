object frmMain: TfrmMain
  object CABFile: TCABFile
    CABFileContents = <>
    CompressionType = typMSZIP
    LZXMemory = lzxLowest
    Version = '1.5.2.0'
  end
end
